#pragma once

#include <string>
#include <vector>

/// What the shell learns about its own process: where the program lies and how it was called.
/// Linux reads both from /proc/self. Any thread.
namespace shell {

/// The text of `path` before its last "/", so without a trailing separator; empty when `path`
/// holds no "/".
std::string folderOfPath(const std::string& path);

/// The running program's folder (from /proc/self/exe), without a trailing separator; empty when
/// the program's path cannot be obtained.
std::string getApplicationFolder();

/// The program's folder written with "/" separators and without a trailing one, as search paths
/// take it. On this platform it is the same text as getApplicationFolder().
std::string getExecutableFolderWithSlashes();

/// The process's command-line arguments, the program's path first (from /proc/self/cmdline);
/// empty when they cannot be read.
std::vector<std::string> processArguments();

}  // namespace shell
