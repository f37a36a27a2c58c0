// Command-line and output helpers shared by the example programs: options parsed whole with
// one line per bad argument, an output path checked before the work starts, status names, and
// a PNG writer.
#pragma once

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zvqr.h"

namespace cli {

// Options of one program: integers with an accepted range, strings and flags. parse() prints
// the usage for -h or --help and exits 0; it prints one line per bad argument and exits 2.
class Options {
 public:
  Options(const char* program, const char* summary) : program_(program), summary_(summary) {}

  void integer(const char* name, const char* shortName, int* value, int min, int max, const char* help) {
    options_.push_back({name, shortName, help, value, nullptr, nullptr, min, max});
  }
  void text(const char* name, const char* shortName, std::string* value, const char* help) {
    options_.push_back({name, shortName, help, nullptr, value, nullptr, 0, 0});
  }
  void flag(const char* name, bool* value, const char* help) {
    options_.push_back({name, nullptr, help, nullptr, nullptr, value, 0, 0});
  }

  void parse(int argc, char** argv) {
    int bad = 0;
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      if (a == "-h" || a == "--help") {
        usage(stdout);
        std::exit(0);
      }
      const Option* o = find(a);
      if (!o) {
        std::fprintf(stderr, "%s: unknown argument '%s' (see --help)\n", program_, a.c_str());
        ++bad;
        continue;
      }
      if (o->flag) {
        *o->flag = true;
        continue;
      }
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: %s needs a value%s\n", program_, o->name, accepted(*o).c_str());
        ++bad;
        continue;
      }
      const char* v = argv[++i];
      if (o->text) {
        *o->text = v;
        continue;
      }
      const IntParse r = parseInt(v, o->min, o->max, o->integer);
      if (r != IntParse::ok) {
        std::fprintf(stderr, "%s: %s '%s' is %s%s\n", program_, o->name, v,
                     r == IntParse::notInteger ? "not an integer" : "out of range",
                     accepted(*o).c_str());
        ++bad;
      }
    }
    if (bad) std::exit(2);
  }

  void usage(std::FILE* f) const {
    std::fprintf(f, "usage: %s [options]\n  %s\n\noptions:\n", program_, summary_);
    for (const Option& o : options_) {
      std::string head = std::string(o.name) + (o.shortName ? std::string(", ") + o.shortName : "");
      if (!o.flag) head += o.integer ? " N" : " FILE";
      std::string help = o.help;
      if (o.integer) help += " (" + std::to_string(o.min) + " to " + std::to_string(o.max) + ")";
      std::fprintf(f, "  %-22s %s\n", head.c_str(), help.c_str());
    }
    std::fprintf(f, "  %-22s %s\n", "-h, --help", "print this help and exit");
  }

  enum class IntParse { ok, notInteger, outOfRange };

  // The whole text as a decimal integer in [min, max]; *value is written only when ok.
  static IntParse parseInt(const char* s, int min, int max, int* value) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(s[0]) && !((s[0] == '-' || s[0] == '+') && digit(s[1]))) return IntParse::notInteger;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s, &end, 10);
    if (end == s || *end != '\0') return IntParse::notInteger;
    if (errno == ERANGE || v < min || v > max) return IntParse::outOfRange;
    *value = int(v);
    return IntParse::ok;
  }

 private:
  struct Option {
    const char* name;
    const char* shortName;
    const char* help;
    int* integer;
    std::string* text;
    bool* flag;
    int min, max;
  };

  const Option* find(const std::string& a) const {
    for (const Option& o : options_)
      if (a == o.name || (o.shortName && a == o.shortName)) return &o;
    return nullptr;
  }
  static std::string accepted(const Option& o) {
    if (!o.integer) return "";
    return " (accepted: " + std::to_string(o.min) + " to " + std::to_string(o.max) + ")";
  }

  const char* program_;
  const char* summary_;
  std::vector<Option> options_;
};

// Empty when `path` can be created or overwritten; otherwise the system's reason why not.
inline std::string unwritableReason(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    return access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
  }
  if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  return access(dir.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
}

// Exits with 2 and the reason when the output file cannot be written.
inline void requireWritable(const char* program, const std::string& path) {
  const std::string why = unwritableReason(path);
  if (why.empty()) return;
  std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(), why.c_str());
  std::exit(2);
}

// The library's status in words.
inline const char* statusText(int status) {
  switch (status) {
    case zvqStatusOk: return "success";
    case zvqStatusWarnDegenerate: return "empty result box, or a zero divisor met";
    case zvqStatusWarnVoiOutside: return "source box origin outside the volume";
    case zvqStatusNullPointer: return "a required pointer is null";
    case zvqStatusBadSize: return "a size or extent is out of range";
    case zvqStatusBadAlgorithm: return "this KD-tree build is not provided by this library";
    case zvqStatusNoMemory: return "not enough memory";
    case zvqStatusMemLimitReached: return "the KD-tree build ran out of its memory budget";
    case zvqStatusOutOfRange: return "a KD-tree build parameter is out of range";
    case zvqStatusBadInterpolation: return "interpolation not accepted";
    case zvqStatusBadFactor: return "a resize factor is zero or less";
    case zvqStatusBadChannelCount: return "channel count other than 1";
    case zvqStatusInternalMismatch: return "internal inconsistency in the KD-tree build";
    default: return status < 0 ? "error" : "warning";
  }
}

// Exits with 1, naming the call and its status in words, when status is an error.
inline void check(const char* program, int status, const char* what) {
  if (status >= 0) return;
  std::fprintf(stderr, "%s: %s failed: %s (status %d)\n", program, what, statusText(status), status);
  std::exit(1);
}

// Writes 8-bit rows (3 bytes a pixel for RGB, 1 for grey); on failure returns the reason.
inline std::string writePng(const std::string& path, int width, int height, bool rgb,
                            const unsigned char* pixels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return std::strerror(errno);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return "PNG encoding failed";
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const size_t rowBytes = size_t(width) * (rgb ? 3 : 1);
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<unsigned char*>(pixels + size_t(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // A full disk shows up when the buffered data is flushed.
  if (std::ferror(f)) {
    const int e = errno;
    std::fclose(f);
    return std::strerror(e);
  }
  return std::fclose(f) == 0 ? "" : std::strerror(errno);
}

}  // namespace cli
