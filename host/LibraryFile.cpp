/*
 * Judges from its headers whether a library file can be mapped by this process, and says in a
 * clause what is wrong if not. fileProblem first rules out paths that are not readable, non-empty
 * regular files, then gives a FileBytes reader to elfProblem or peProblem, whichever the platform
 * compiles. Both go from the leading mark to the machine and file type, then to the table of
 * segments or sections, and compare the furthest byte it refers to with the file's size. Each
 * check relies on the ones before it, so their order matters. An empty string means that no
 * problem was found.
 */
#include "LibraryFile.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <elf.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>
#include <vector>

namespace xlhost::library {

namespace {

namespace fs = std::filesystem;

// The bytes of a file from an offset; fewer when the file ends first.
class FileBytes {
 public:
  // The size is taken by the caller beforehand and serves as the bound for the offsets passed to
  // read and readSome.
  FileBytes(const std::string& path, std::uintmax_t size) : in_(path, std::ios::binary), size_(size) {}
  bool opened() const { return static_cast<bool>(in_); }
  std::uintmax_t size() const { return size_; }

  // Reads a record at offset; false when the file holds fewer bytes there.
  template <class Record>
  bool read(std::uintmax_t offset, Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    // Subtracting avoids the overflow that offset + sizeof(Record) could have with an offset taken
    // from the file. With 100 bytes, offset 40 and a 64-byte record, 64 > 60 refuses the read.
    if (offset > size_ || sizeof(Record) > size_ - offset) return false;
    // A read that met the end of the file leaves the stream in a failed state, in which later
    // reads would fail too.
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(reinterpret_cast<char*>(&record), sizeof(Record));
    // The count is checked again because the file may have shrunk since its size was taken.
    return static_cast<std::size_t>(in_.gcount()) == sizeof(Record);
  }

  // Reads up to n bytes at offset; the count read.
  std::size_t readSome(std::uintmax_t offset, void* into, std::size_t n) {
    if (offset >= size_) return 0;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(into), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::ifstream in_;
  std::uintmax_t size_;
};

std::string bytes(std::uintmax_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string cutShort(const char* what, std::uintmax_t end, std::uintmax_t size) {
  return "the file is cut short: it has " + bytes(size) + ", but its " + what + " reach to byte " +
         std::to_string(end);
}

std::string headerCut(std::uintmax_t size) {
  return "the file is cut short: it has " + bytes(size) + ", fewer than the library's header";
}

// The end of a range of the file; false when it overflows.
bool rangeEnd(std::uintmax_t offset, std::uintmax_t length, std::uintmax_t& end) {
  // Tested before adding, because an unsigned sum would wrap round to a small end that looks
  // valid. On false, end is left as it was.
  if (length > UINTMAX_MAX - offset) return false;
  end = offset + length;
  return true;
}

#ifndef _WIN32

using Header = std::conditional_t<sizeof(void*) == 8, Elf64_Ehdr, Elf32_Ehdr>;
using ProgramHeader = std::conditional_t<sizeof(void*) == 8, Elf64_Phdr, Elf32_Phdr>;
constexpr unsigned char ownClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char ownData = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

struct Machine {
  int code;
  const char* name;
};

constexpr Machine machines[] = {
    {EM_X86_64, "x86-64"}, {EM_AARCH64, "AArch64"}, {EM_386, "x86"},       {EM_ARM, "ARM"},
    {EM_RISCV, "RISC-V"},  {EM_PPC64, "PowerPC64"}, {EM_S390, "IBM Z"},    {EM_MIPS, "MIPS"},
    {EM_PPC, "PowerPC"},   {EM_SPARCV9, "SPARC"},   {EM_LOONGARCH, "LoongArch"},
};

#if defined(__x86_64__)
constexpr int ownMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int ownMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int ownMachine = EM_386;
#elif defined(__arm__)
constexpr int ownMachine = EM_ARM;
#elif defined(__riscv)
constexpr int ownMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int ownMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr int ownMachine = EM_S390;
#else
constexpr int ownMachine = -1;  // a machine not named here is not checked
#endif

std::string machineName(int code) {
  for (const auto& m : machines)
    if (m.code == code) return m.name;
  return "machine " + std::to_string(code);
}

// The identification bytes are laid out alike for both word sizes and byte orders, so they are
// checked first. Only when class and byte order match this host can the rest be read straight into
// Header.
std::string elfProblem(FileBytes& file) {
  unsigned char ident[EI_NIDENT]{};
  const std::size_t got = file.readSome(0, ident, sizeof ident);
  // Only the bytes that were read are compared. A two-byte file that begins like an ELF file
  // passes here and is then reported as cut short.
  if (std::memcmp(ident, ELFMAG, std::min<std::size_t>(got, SELFMAG)) != 0)
    return "it is not a shared library: the file does not begin with the mark of one (ELF)";
  if (got < sizeof ident) return headerCut(file.size());
  if (ident[EI_CLASS] != ownClass)
    return ident[EI_CLASS] == ELFCLASS32 || ident[EI_CLASS] == ELFCLASS64
               ? std::string("it is a ") + (ident[EI_CLASS] == ELFCLASS32 ? "32" : "64") + "-bit library; this host is " +
                     (ownClass == ELFCLASS32 ? "32" : "64") + "-bit"
               : "it is damaged: its header names no known word size";
  if (ident[EI_DATA] != ownData) return "it is a library for a machine of the other byte order";
  Header h{};
  if (!file.read(0, h)) return headerCut(file.size());
  if (ident[EI_VERSION] != EV_CURRENT || h.e_version != EV_CURRENT)
    return "it is damaged: its header names an unknown format version";
  switch (h.e_type) {
    case ET_DYN:
      break;
    case ET_EXEC:
      return "it is a program, not a shared library";
    case ET_REL:
      return "it is an object file, not a shared library: link it into one";
    case ET_CORE:
      return "it is a core dump, not a shared library";
    default:
      return "it is not a shared library (its file type is " + std::to_string(h.e_type) + ")";
  }
  // With ownMachine at -1 the comparison is skipped, and any machine code passes.
  if (ownMachine >= 0 && h.e_machine != ownMachine)
    return "it is a library for " + machineName(h.e_machine) + "; this host runs on " + machineName(ownMachine);

  if (h.e_phnum == 0) return "it is damaged: it has no program headers, so nothing to load";
  // PN_XNUM is not a count: it marks a file whose real count is stored elsewhere because it does
  // not fit this field.
  if (h.e_phnum == PN_XNUM) return "it has more program headers than this host reads";
  // The loop below steps by sizeof(ProgramHeader), which is right only if the file's entries have
  // that size.
  if (h.e_phentsize != sizeof(ProgramHeader)) return "it is damaged: its program headers have the wrong size";
  std::uintmax_t headersEnd = 0;
  // The count is widened before multiplying, so the product cannot overflow; the sum with the
  // file's own offset can, and rangeEnd tests it.
  if (!rangeEnd(h.e_phoff, std::uintmax_t{h.e_phnum} * sizeof(ProgramHeader), headersEnd))
    return "it is damaged: its program headers lie past any file";
  if (headersEnd > file.size()) return cutShort("program headers", headersEnd, file.size());

  // The furthest end over all segments, not only the loadable ones. A segment of 512 bytes at
  // offset 4096 ends at 4608, so a file of 4500 bytes is cut short.
  std::uintmax_t segmentsEnd = 0;
  bool loadable = false;
  for (std::size_t k = 0; k < h.e_phnum; ++k) {
    ProgramHeader p{};
    if (!file.read(h.e_phoff + k * sizeof(ProgramHeader), p)) return cutShort("program headers", headersEnd, file.size());
    if (p.p_type == PT_LOAD) {
      loadable = true;
      // The opposite is normal: memory beyond the file's bytes is filled with zeros, as for
      // uninitialized data.
      if (p.p_filesz > p.p_memsz) return "it is damaged: a loadable segment is larger in the file than in memory";
    }
    // A segment with no bytes in the file keeps end at 0, so its offset does not count.
    std::uintmax_t end = 0;
    if (p.p_filesz > 0 && !rangeEnd(p.p_offset, p.p_filesz, end))
      return "it is damaged: a segment lies past any file";
    if (end > segmentsEnd) segmentsEnd = end;
  }
  if (!loadable) return "it is damaged: it has no loadable segment";
  if (segmentsEnd > file.size()) return cutShort("segments", segmentsEnd, file.size());
  return {};
}

#else

#if defined(_M_X64) || defined(__x86_64__)
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_AMD64;
constexpr WORD ownMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
#elif defined(_M_ARM64) || defined(__aarch64__)
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_ARM64;
constexpr WORD ownMagic = IMAGE_NT_OPTIONAL_HDR64_MAGIC;
#else
constexpr WORD ownMachine = IMAGE_FILE_MACHINE_I386;
constexpr WORD ownMagic = IMAGE_NT_OPTIONAL_HDR32_MAGIC;
#endif

// Follows the chain of PE headers: the DOS header gives the offset of the signature, then come the
// file header, the optional header and the section table. Each offset is computed from fields
// already read.
std::string peProblem(FileBytes& file) {
  char mark[2]{};
  const std::size_t got = file.readSome(0, mark, sizeof mark);
  // A file of one byte compares just that byte, and a lone M goes on to be reported as cut short.
  if (std::memcmp(mark, "MZ", got) != 0)
    return "it is not a library: the file does not begin with the mark of one (MZ)";
  IMAGE_DOS_HEADER dos{};
  if (!file.read(0, dos)) return headerCut(file.size());
  // e_lfanew is signed. Going through 32 unsigned bits turns -1 into 4294967295, a large offset
  // that still leaves room for the additions below, instead of extending the sign to 64 bits.
  const auto peOffset = static_cast<std::uintmax_t>(static_cast<std::uint32_t>(dos.e_lfanew));
  DWORD signature = 0;
  IMAGE_FILE_HEADER coff{};
  if (!file.read(peOffset, signature) || !file.read(peOffset + sizeof signature, coff)) {
    // signature stays 0 when it could not be read. An offset past the end, or a right signature
    // with an incomplete file header after it, means a file cut short; otherwise there is no PE
    // header to speak of.
    return peOffset >= file.size() || signature == IMAGE_NT_SIGNATURE ? headerCut(file.size())
                                                                      : "it is not a library: it has no PE header";
  }
  if (signature != IMAGE_NT_SIGNATURE) return "it is not a library: it has no PE header";
  if (coff.Machine != ownMachine) return "it is a library for another machine than this host's";
  if ((coff.Characteristics & IMAGE_FILE_DLL) == 0) return "it is a program, not a library (DLL)";
  const std::uintmax_t optionalAt = peOffset + sizeof signature + sizeof coff;
  WORD magic = 0;
  // The magic number is the first field of the optional header, so that header must be at least as
  // long as it.
  if (coff.SizeOfOptionalHeader < sizeof magic) return "it is damaged: its headers are incomplete";
  if (!file.read(optionalAt, magic)) return headerCut(file.size());
  if (magic != ownMagic) return "it is a library of another word size than this host's";

  // The section table begins where the file says its optional header ends, so the stated size is
  // used, not that of a structure.
  const std::uintmax_t sectionsAt = optionalAt + coff.SizeOfOptionalHeader;
  const std::uintmax_t headersEnd = sectionsAt + std::uintmax_t{coff.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
  if (headersEnd > file.size()) return cutShort("section headers", headersEnd, file.size());
  std::uintmax_t sectionsEnd = 0;
  for (std::size_t k = 0; k < coff.NumberOfSections; ++k) {
    IMAGE_SECTION_HEADER s{};
    if (!file.read(sectionsAt + k * sizeof s, s)) return cutShort("section headers", headersEnd, file.size());
    std::uintmax_t end = 0;
    // Sections without raw data, such as uninitialized data, take no room in the file and are
    // passed over.
    if (s.SizeOfRawData > 0 && rangeEnd(s.PointerToRawData, s.SizeOfRawData, end) && end > sectionsEnd)
      sectionsEnd = end;
  }
  if (sectionsEnd > file.size()) return cutShort("sections", sectionsEnd, file.size());
  return {};
}

#endif

}  // namespace

std::string fileProblem(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) return "it cannot be read: " + error.message();
  if (fs::is_directory(status)) return "it is a directory, not a shared library";
  // Keeps pipes and devices from being opened below, where opening a pipe without a writer would
  // block.
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return "it cannot be read: " + error.message();
  if (size == 0) return "the file is empty";
  // Cleared so that a value found after a failed open is not left over from an earlier call.
  errno = 0;
  FileBytes file(path, size);
  if (!file.opened()) return std::string("it cannot be read: ") + (errno != 0 ? std::strerror(errno) : "unknown reason");
#ifdef _WIN32
  return peProblem(file);
#else
  return elfProblem(file);
#endif
}

}  // namespace xlhost::library
