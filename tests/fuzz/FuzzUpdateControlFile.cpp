// The update control file's readers fed arbitrary bytes: the signature check and the INI
// reader never crash, a verified text is a prefix of the input, and every value read back
// lies in the input.
#include "update/ControlFileSignature.h"
#include "update/IniFile.h"
#include "update/UpdateFolders.h"
#include "update/UpdateVersion.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string key(64, '1');
    const VerifiedControlFile verified = VerifyControlFile(text, key);
    if (verified.check == ControlFileCheck::Valid)
        std::abort(); // nobody holds the secret key of this made-up public key
    const IniFile ini = IniFile::Parse(text);
    for (const char* section : {"update", "application", "files", "file1", "action"}) {
        for (const char* name : {"localversion", "newversion", "appname", "appcomps", "count", "url", "msg"}) {
            const std::string value = ini.ReadString(section, name);
            if (!value.empty() && text.find(value) == std::string::npos)
                std::abort();
            (void)ini.ReadInteger(section, name, -1);
            (void)ParseUpdateVersion(value);
            (void)ExpandLineBreaks(value);
            const UpdateFolders folders{"/opt/app", "/tmp", "/usr/share", "/opt"};
            (void)ExpandUpdateMacros(value, folders);
        }
    }
    return 0;
}
