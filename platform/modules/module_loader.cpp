#include "platform/modules/module_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/modules/assembly_registry.h"
#include "platform/modules/module_load_error.h"

namespace platform {
namespace {

// dlerror's text, or a fallback when there is none.
std::string LoaderMessage() {
    const char* message = dlerror();
    return message ? message : "no message from the dynamic loader";
}

// Closes a descriptor unless released.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void release() { fd_ = -1; }

  private:
    int fd_;
};

void WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ModuleLoadError(std::string("cannot write the module image to memory: ") +
                                  std::strerror(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

// The dynamic loader maps segments straight from the memory file and does not
// check that they lie inside it: a truncated image would load and then crash
// the process (SIGBUS) when a page past the end is touched. A native ELF image
// is therefore checked first: its program headers, every segment's file range
// and the section header table must lie inside the image. Anything that is
// not a native ELF image is left to the loader, whose message says why.
void CheckImageBounds(std::span<const std::uint8_t> image) {
    using Ehdr = ElfW(Ehdr);
    using Phdr = ElfW(Phdr);
    const std::uint64_t size = image.size();
    if (size < sizeof(Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return;
    Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)) return;

    auto inside = [size](std::uint64_t offset, std::uint64_t length) {
        return offset <= size && length <= size - offset;
    };
    auto truncated = [size](const std::string& what, std::uint64_t end) {
        throw ModuleLoadError("module image is truncated: " + what + " ends at byte " +
                              std::to_string(end) + " of an image of " + std::to_string(size) +
                              " bytes");
    };
    if (header.e_phentsize != sizeof(Phdr)) {
        throw ModuleLoadError("module image has malformed program headers");
    }
    const std::uint64_t phSize = std::uint64_t{header.e_phnum} * sizeof(Phdr);
    if (!inside(header.e_phoff, phSize)) truncated("the program headers", header.e_phoff + phSize);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Phdr segment;
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof(Phdr), sizeof segment);
        if (segment.p_type != PT_NULL && !inside(segment.p_offset, segment.p_filesz)) {
            truncated("segment " + std::to_string(i), segment.p_offset + segment.p_filesz);
        }
    }
    const std::uint64_t shSize = std::uint64_t{header.e_shnum} * header.e_shentsize;
    if (header.e_shnum > 0 && !inside(header.e_shoff, shSize)) {
        truncated("the section headers", header.e_shoff + shSize);
    }
}

}  // namespace

std::shared_ptr<Assembly> ModuleLoader::LoadFromBytes(std::span<const std::uint8_t> image) {
    if (image.empty()) throw ModuleLoadError("module image is empty");
    CheckImageBounds(image);

    Fd fd(::memfd_create("qx_module", MFD_CLOEXEC));
    if (fd.get() < 0) {
        throw ModuleLoadError(std::string("cannot create a memory file for the module: ") +
                              std::strerror(errno));
    }
    WriteAll(fd.get(), image);
    const std::string path = "/proc/self/fd/" + std::to_string(fd.get());

    dlerror();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        throw ModuleLoadError("module image is not a loadable library: " + LoaderMessage());
    }
    // From here on the library stays loaded even when it is rejected: its
    // static constructors have run and may have handed the shell pointers
    // into it. Its memory file stays open with it, so that its /proc path
    // keeps naming this image and the dynamic loader never takes a later
    // image for it.
    fd.release();

    dlerror();
    void* symbol = ::dlsym(library, kModuleEntryName);
    if (symbol == nullptr) {
        throw ModuleLoadError(std::string("module has no entry ") + kModuleEntryName + ": " +
                              LoaderMessage());
    }
    auto entry = reinterpret_cast<ModuleEntryFunction>(symbol);
    const ModuleDescriptor* descriptor = entry();
    if (descriptor == nullptr) {
        throw ModuleLoadError(std::string("module entry ") + kModuleEntryName +
                              " returned no descriptor");
    }
    auto assembly = Assembly::FromDescriptor(*descriptor, path);
    AssemblyRegistry::RegisterInProcess(assembly);
    return assembly;
}

}  // namespace platform
