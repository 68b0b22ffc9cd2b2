"""Drives the real wexa on a virtual X server under a real window manager,
and looks at it the way a person would: window placement and title,
screenshots, the window manager's properties, clicks and keys.

Standard library only; the X tools (Xvfb, openbox, xdotool, xprop, xwininfo,
ImageMagick's import) do the talking to the display, and libX11 itself
where no tool does (painting over a window).

The harness stands in three modules, which the tests import from here:
e2e_desktops (the window managers and compositors, and the waits),
e2e_session (the X display and what is seen and done on it) and e2e_gauge
(the program under test and what runs beside it).
"""

from e2e_desktops import *  # noqa: F401,F403
from e2e_session import *  # noqa: F401,F403
from e2e_gauge import *  # noqa: F401,F403
