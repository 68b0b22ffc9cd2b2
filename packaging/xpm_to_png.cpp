// Turns the program's XPM icon into a PNG for the icon theme at build
// time, with nothing but the compiler: the picture is stored uncompressed
// (deflate's stored blocks), which for a 32 x 32 icon costs a few KB.
//
//   xpm_to_png input.xpm output.png
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The quoted strings of the XPM source, in order.
std::vector<std::string> quotedStrings(const std::string& text) {
    std::vector<std::string> out;
    bool inComment = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (inComment) {
            if (text.compare(i, 2, "*/") == 0) {
                inComment = false;
                ++i;
            }
            continue;
        }
        if (text.compare(i, 2, "/*") == 0) {
            inComment = true;
            ++i;
            continue;
        }
        if (text[i] != '"') continue;
        // Comment markers inside a string are not looked for, because the scan jumps from the
        // opening quote straight to the closing one. A string left open at the end of the text is
        // dropped.
        const size_t end = text.find('"', i + 1);
        if (end == std::string::npos) break;
        out.push_back(text.substr(i + 1, end - i - 1));
        // Leaves i on the closing quote so that the loop's increment steps past it; otherwise that
        // quote would open a new string.
        i = end;
    }
    return out;
}

// The CRC-32 that PNG uses, taken a byte at a time through a table built on the first call.
// Because the register is inverted on entry and exit, a result passed back in as crc continues the
// sum over the next piece of data.
uint32_t crc32(const unsigned char* data, size_t length, uint32_t crc = 0) {
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < length; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<unsigned char>* out, uint32_t v) {
    // Most significant byte first, the order of both PNG fields and the zlib checksum.
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back(static_cast<unsigned char>(v >> shift));
}

void chunk(std::vector<unsigned char>* png, const char* type,
           const std::vector<unsigned char>& data) {
    // The length counts the data alone, while the checksum below covers the type and the data,
    // which is why those two are joined in body first.
    put32(png, static_cast<uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png->insert(png->end(), body.begin(), body.end());
    put32(png, crc32(body.data(), body.size()));
}

// A zlib stream of stored blocks.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& raw) {
    std::vector<unsigned char> z = {0x78, 0x01};
    size_t at = 0;
    // The body runs once even for empty input, as the stream needs a final block.
    do {
        // A stored block's length field has 16 bits. A 32 x 32 icon gives 32 * (1 + 32 * 4) = 4128
        // bytes, so one block holds it, with length bytes 20 10 and their complement DF EF in hex.
        const size_t n = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n));
        z.push_back(static_cast<unsigned char>(n >> 8));
        z.push_back(static_cast<unsigned char>(~n));
        z.push_back(static_cast<unsigned char>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(at),
                 raw.begin() + static_cast<long>(at + n));
        at += n;
    } while (at < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        // Adler-32 of the uncompressed bytes. Reducing at each step keeps both sums below 65536,
        // so they pack into one word.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(&z, (b << 16) | a);
    return z;
}

// Returns false so that a caller can report and give up in one statement.
bool fail(const std::string& why) {
    std::fprintf(stderr, "xpm_to_png: %s\n", why.c_str());
    return false;
}

// Every check on the picture comes before the output is opened, so a rejected input leaves an
// existing PNG untouched.
bool convert(const char* inPath, const char* outPath) {
    std::ifstream in(inPath, std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + inPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<std::string> s = quotedStrings(text.str());
    if (s.empty()) return fail("no XPM data");
    int width = 0, height = 0, colours = 0, cpp = 0;
    // The count check covers every index used below: 2 colours and 32 rows need at least 35
    // strings. Further strings are ignored.
    if (std::sscanf(s[0].c_str(), "%d %d %d %d", &width, &height, &colours, &cpp) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || cpp <= 0 || s.size() < 1u + colours + height)
        return fail("bad XPM header");

    // 0xAARRGGBB by pixel code; "None" is transparent.
    std::map<std::string, uint32_t> palette;
    for (int i = 0; i < colours; ++i) {
        const std::string& line = s[1 + i];
        // Cut by width, not at a space, since a space may itself be part of a pixel code.
        const std::string code = line.substr(0, cpp);
        std::istringstream rest(line.substr(cpp));
        std::string key, value;
        uint32_t argb = 0;
        bool found = false;
        while (rest >> key >> value) {
            // Entries for other display types are passed over with their values.
            if (key != "c") continue;
            if (value == "None" || value == "none") {
                argb = 0;
            } else if (value.size() == 7 && value[0] == '#') {
                // "#102030" becomes 0xFF102030, fully opaque.
                argb =
                    0xFF000000u | static_cast<uint32_t>(std::stoul(value.substr(1), nullptr, 16));
            } else {
                return fail("colour not in #RRGGBB form: " + value);
            }
            found = true;
        }
        if (!found) return fail("colour without a c key: " + line);
        palette[code] = argb;
    }

    std::vector<unsigned char> raw;
    for (int y = 0; y < height; ++y) {
        const std::string& row = s[1 + colours + y];
        if (static_cast<int>(row.size()) != width * cpp) return fail("row of the wrong length");
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            auto it = palette.find(row.substr(static_cast<size_t>(x) * cpp, cpp));
            if (it == palette.end()) return fail("pixel of an unknown colour");
            const uint32_t p = it->second;
            // PNG wants red, green, blue, alpha, so the top byte goes last: 0xFF102030 is stored
            // as 10 20 30 FF.
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
            raw.push_back(static_cast<unsigned char>(p >> 24));
        }
    }

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put32(&header, static_cast<uint32_t>(width));
    put32(&header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    chunk(&png, "IHDR", header);
    chunk(&png, "IDAT", zlibStored(raw));
    chunk(&png, "IEND", {});

    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return out.good() || fail(std::string("cannot write ") + outPath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xpm_to_png input.xpm output.png\n");
        return 2;
    }
    return convert(argv[1], argv[2]) ? 0 : 1;
}
