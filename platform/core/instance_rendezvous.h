// One copy per user and display. The first copy holds a lock file for its
// whole life and listens on a Unix socket beside it, in the user's runtime
// folder or else in the user's cache folder; a later copy asks it for its
// windows and hands it the focus.
//
// Requests and answers are lines of text, each request on one connection,
// each starting with the program's short name and the version ("name 1"):
//   "name 1 list"          -> "name 1 instance <word>", "window <hwnd> <word>"
//                             for each top-level window, highest first, "end"
//   "name 1 focus <hwnd>"  -> "name 1 ok" or "name 1 no"
// Anything else gets "name 1 error". Numbers are decimal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/core/remote_windows.h"
#include "platform/types.h"

namespace plat {
namespace rendezvous {

// A display's name for file names: ":0", ":0.0" and "unix:0" are the same
// display; characters outside [A-Za-z0-9._-] become %XX.
std::string displayKey(const char* display);

// Where the copies meet: xdgRuntimeDir when it is set, absolute, ours and
// mode 0700; else <cacheHome>/<short name>, made 0700 and checked to be ours (owner,
// mode, not a link) on a path that no other user may change. *shared says
// that the folder may be seen from other machines (a home over NFS). False,
// with the reason, when neither will do.
bool meetingFolder(const char* xdgRuntimeDir, const std::string& cacheHome, std::string* folder,
                   bool* shared, std::string* error);

// The user's cache folder: xdgCacheHome when it is absolute and not another
// user's, else .cache in home (in the passwd entry's home when home is
// not absolute or is another user's); "" when there is no home at all.
std::string cacheHome(const char* xdgCacheHome, const char* home);

// This machine's name, made safe for file names as displayKey() makes
// a display's.
std::string hostKey();

// The socket's peer is a process of uid (SO_PEERCRED).
bool peerIsUser(int fd, uid_t uid);

struct Place {
    std::string socketPath;
    std::string lockPath;
};
Place placeIn(const std::string& folder, const std::string& displayKey);

enum class Claim {
    First,   // the lock is ours and we listen: this is the first copy
    Second,  // another copy holds the lock
    Failed,  // no rendezvous can be made here (reason in *error)
};
// Takes the lock without waiting; a socket left by a copy that died is
// replaced. The served instance word is what "list" answers.
Claim claim(const Place& place, HINSTANCE served, std::string* error);

struct Listing {
    HINSTANCE instance = 0;
    std::vector<RemoteWindow> windows;  // highest first
};

enum class Answer {
    Ok,
    NoCopy,   // nothing listens (not yet, or no longer)
    Refused,  // the peer is another user's, or it broke the protocol
    TimedOut,
};
Answer askList(const Place& place, Listing* listing, int timeoutMs);
Answer askFocus(const Place& place, HWND hwnd, int timeoutMs);

// The first copy's side, called from the message check: answers what
// waits, never blocking. serve() looks at most every 20 ms.
void serve();
void serveNow();
// The socket a waiting loop must wake for (-1 when not listening), and
// whether a later copy's request is still half read.
int listeningDescriptor();
bool requestsPending();
// Stops listening, removes the socket and frees the lock.
void release();

// Tests: the user id the first copy expects of its peers (default: ours).
void setExpectedPeerUid(uid_t uid);

// A later copy's whole start: when a first copy answers, its windows go
// into the remote-window table (SetFocus reaches it) and *previous holds
// its instance word; true. False when this process is the first copy (or
// no rendezvous can be made, reported on standard error).
bool joinRunningCopy(HINSTANCE own, HINSTANCE* previous);

}  // namespace rendezvous
}  // namespace plat
