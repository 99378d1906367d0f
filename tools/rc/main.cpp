// vorl-rc: compiles a resource source (JSON) into a resource module file, or
// into a C++ source that embeds the resources in a module.
//
//   vorl-rc SOURCE.json -o OUTPUT [--embed] [--depfile FILE]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "help.h"
#include "rc.h"

namespace {

// Reads a JSON resource source, compiles it and writes the image, as it is or as C++ text with
// --embed. The exit status is 2 for a bad command line, 1 when reading, compiling or writing
// fails, and 0 otherwise. The output is written before the make rule, so a failure on the depfile
// leaves the new output in place.
constexpr std::string_view kUsage =
    "usage: vorl-rc SOURCE.json -o OUTPUT [--embed] [--depfile FILE]\n"
    "Compiles a resource source into a resource module file, or into a C++ source that embeds the\n"
    "resources in a module.\n"
    "  -o OUTPUT       the file to write\n"
    "  --embed         write the C++ source instead of the resource file\n"
    "  --depfile FILE  also write a make rule: OUTPUT and every file the source reads\n"
    "  -h, --help      print this and exit\n";

int usage() {
  std::cerr << kUsage;
  return 2;
}

// Make's rule syntax: blanks in names are escaped.
std::string escaped(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

bool write_file(const std::filesystem::path& path, const void* data, std::size_t size) {
  // Written beside the target and renamed, so a reader never sees half a file.
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    // The inner block closes the stream, which flushes it, before the file is renamed.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size))) return false;
  }
  // With an error code, rename reports failure through the return value instead of throwing.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, output, depfile;
  bool embed = false;
  // Help is looked for before the arguments are parsed, and goes to standard output with status 0,
  // unlike usage().
  if (vorl::tools::asks_for_help(argc, argv)) {
    std::cout << kUsage;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that lacks its value falls through to usage(), because the source branch refuses a
    // leading '-'. A second source does too, while a repeated -o takes the last value.
    if (a == "-o" && i + 1 < argc) output = argv[++i];
    else if (a == "--depfile" && i + 1 < argc) depfile = argv[++i];
    else if (a == "--embed") embed = true;
    else if (!a.empty() && a[0] != '-' && source.empty()) source = a;
    else return usage();
  }
  if (source.empty() || output.empty()) return usage();

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << "vorl-rc: cannot read " << source << "\n";
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  vorl::rc::Compiled compiled;
  try {
    // The source's own directory is passed along, not the current one.
    compiled = vorl::rc::compile_source(text, std::filesystem::path(source).parent_path());
  } catch (const vorl::rc::CompileError& e) {
    std::cerr << source << ": " << e.what() << "\n";
    return 1;
  }

  bool ok;
  if (embed) {
    const std::string cpp = vorl::rc::embedded_source(compiled.image, std::filesystem::path(source).filename().string());
    ok = write_file(output, cpp.data(), cpp.size());
  } else {
    ok = write_file(output, compiled.image.data(), compiled.image.size());
  }
  if (!ok) {
    std::cerr << "vorl-rc: cannot write " << output << "\n";
    return 1;
  }
  if (!depfile.empty()) {
    // The rule is one line, such as "out.res: app.json logo.png", with each path escaped
    // separately so that the separating blanks stay plain.
    std::string rule = escaped(output) + ":";
    rule += " " + escaped(source);
    for (const auto& p : compiled.inputs) rule += " " + escaped(p.string());
    rule += "\n";
    if (!write_file(depfile, rule.data(), rule.size())) {
      std::cerr << "vorl-rc: cannot write " << depfile << "\n";
      return 1;
    }
  }
  return 0;
}
