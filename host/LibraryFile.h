#pragma once
// A look at a library file before the system's loader maps it. The loader trusts
// the file's headers: it maps segments past the end of a file that was cut short,
// and the process dies of a bus error when it touches them. A file that is empty,
// not a library, built for another machine or cut short is refused here instead.

#include <string>

namespace xlhost::library {

// Empty when the file at path looks loadable: a readable shared library for this
// machine (ELF here, PE on Windows) whose loaded parts lie inside the file. Else
// what is wrong, as a clause: "the file is empty", "it is a directory" ...
std::string fileProblem(const std::string& path);

}  // namespace xlhost::library
