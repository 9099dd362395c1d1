#include "update/SzddFile.h"

#include "platform/Files.h"

#include <cstdio>
#include <filesystem>
#include <mspack.h>

namespace {
// The decompressor and one opened header, closed at scope end.
class SzddReader
{
public:
    explicit SzddReader(const std::string& source) : m_decompressor(mspack_create_szdd_decompressor(nullptr))
    {
        if (m_decompressor)
            m_header = m_decompressor->open(m_decompressor, source.c_str());
    }
    ~SzddReader()
    {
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
    std::string temp = target + ".XXXXXX";
    std::FILE* made = CreateUniqueFile(temp);
    if (made == nullptr)
        return false;
    std::fclose(made);
    std::error_code ec;
    // The decoder reports success on a truncated input and just writes less: the length in the
    // header is the only proof the whole file arrived.
    const bool ok = reader.Extract(temp) &&
                    std::filesystem::file_size(temp, ec) == static_cast<uintmax_t>(reader.Header()->length) && !ec;
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        if (!ec)
            return true;
    }
    std::filesystem::remove(temp, ec);
    return false;
}

std::optional<std::string> SzddExpandedName(const std::string& source)
{
    const SzddReader reader(source);
    if (!reader.Header())
        return std::nullopt;
    std::string name = source;
    const char missing = reader.Header()->missing_char;
    if (!name.empty() && name.back() == '_' && missing != '\0' && missing != '/' && missing != '\\')
        name.back() = missing;
    return name;
}
