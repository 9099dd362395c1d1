/*
 * Expands SZDD-compressed files through the mspack library, giving it file callbacks that open
 * names through the platform's UTF-8 layer. SzddReader holds the decompressor and one opened
 * header for a single call. ExpandSzdd writes into a unique file beside the target and renames it
 * only once its length matches the header, and SzddExpandedName rebuilds the stored name.
 */
#include "update/SzddFile.h"

#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mspack.h>

namespace {
// The library's file access, with names as UTF-8 through the platform layer: its own opens
// names in the C library's code page, which on Windows cannot hold every name.
struct SystemFile
{
    std::FILE* file;
};

mspack_file* Open(mspack_system*, const char* name, int mode)
{
    static constexpr const char* Modes[] = {"rb", "wb", "r+b", "ab"};
    // The mode indexes Modes, whose order follows mspack's read, write, update and append
    // constants; any other mode is refused before indexing.
    if (mode < MSPACK_SYS_OPEN_READ || mode > MSPACK_SYS_OPEN_APPEND)
        return nullptr;
    std::FILE* file = OpenFile(name, Modes[mode]);
    // The library sees only this heap wrapper, as its opaque handle; Close frees it.
    return file ? reinterpret_cast<mspack_file*>(new SystemFile{file}) : nullptr;
}

std::FILE* Handle(mspack_file* file)
{
    return reinterpret_cast<SystemFile*>(file)->file;
}

void Close(mspack_file* file)
{
    std::fclose(Handle(file));
    delete reinterpret_cast<SystemFile*>(file);
}

int Read(mspack_file* file, void* buffer, int bytes)
{
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(bytes), Handle(file));
    // A short read at end of file returns the count read; -1 comes only when nothing was read and
    // the stream reports an error.
    return n == 0 && std::ferror(Handle(file)) ? -1 : static_cast<int>(n);
}

int Write(mspack_file* file, void* buffer, int bytes)
{
    const size_t n = std::fwrite(buffer, 1, static_cast<size_t>(bytes), Handle(file));
    return n == static_cast<size_t>(bytes) ? bytes : -1;
}

int Seek(mspack_file* file, off_t offset, int mode)
{
    static constexpr int Origins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (mode < MSPACK_SYS_SEEK_START || mode > MSPACK_SYS_SEEK_END)
        return -1;
    return std::fseek(Handle(file), static_cast<long>(offset), Origins[mode]);
}

off_t Tell(mspack_file* file)
{
    return static_cast<off_t>(std::ftell(Handle(file)));
}

void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, size_t bytes)
{
    return std::malloc(bytes);
}

void Free(void* memory)
{
    std::free(memory);
}

void Copy(void* source, void* target, size_t bytes)
{
    std::memmove(target, source, bytes);
}

mspack_system* FileSystem()
{
    static mspack_system system = {Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr};
    return &system;
}

// The decompressor and one opened header, closed at scope end.
class SzddReader
{
public:
    explicit SzddReader(const std::string& source) : m_decompressor(mspack_create_szdd_decompressor(FileSystem()))
    {
        // When creation fails the header stays null, so Header() alone tells callers whether
        // source opened as SZDD.
        if (m_decompressor)
            m_header = m_decompressor->open(m_decompressor, source.c_str());
    }
    ~SzddReader()
    {
        // The header is closed before the decompressor that opened it is destroyed.
        if (m_header)
            m_decompressor->close(m_decompressor, m_header);
        if (m_decompressor)
            mspack_destroy_szdd_decompressor(m_decompressor);
    }
    SzddReader(const SzddReader&) = delete;
    SzddReader& operator=(const SzddReader&) = delete;

    msszddd_header* Header() const { return m_header; }
    bool Extract(const std::string& target) const
    {
        return m_decompressor->extract(m_decompressor, m_header, target.c_str()) == MSPACK_ERR_OK;
    }

private:
    msszdd_decompressor* m_decompressor;
    msszddd_header* m_header = nullptr;
};
} // namespace

bool ExpandSzdd(const std::string& source, const std::string& target)
{
    const SzddReader reader(source);
    if (!reader.Header())
        return false;
    // The name is reserved and closed at once so the library can open it by name; the target stays
    // untouched until the rename.
    std::string temp = target + ".XXXXXX";
    std::FILE* made = CreateUniqueFile(temp);
    if (made == nullptr)
        return false;
    std::fclose(made);
    std::error_code ec;
    // The decoder reports success on a truncated input and just writes less: the length in the
    // header is the only proof the whole file arrived.
    const bool ok =
        reader.Extract(temp) &&
        std::filesystem::file_size(PathFromUtf8(temp), ec) == static_cast<uintmax_t>(reader.Header()->length) && !ec;
    if (ok) {
        std::filesystem::rename(PathFromUtf8(temp), PathFromUtf8(target), ec);
        if (!ec)
            return true;
    }
    // Reached on a failed or short extraction and on a failed rename, so no partial file stays
    // beside the target.
    std::filesystem::remove(PathFromUtf8(temp), ec);
    return false;
}

std::optional<std::string> SzddExpandedName(const std::string& source)
{
    const SzddReader reader(source);
    if (!reader.Header())
        return std::nullopt;
    std::string name = source;
    const char missing = reader.Header()->missing_char;
    // Example: setup.ex_ with missing character e gives setup.exe. A null character means none is
    // stored, and a separator is refused so the name cannot gain a folder.
    if (!name.empty() && name.back() == '_' && missing != '\0' && missing != '/' && missing != '\\')
        name.back() = missing;
    return name;
}
