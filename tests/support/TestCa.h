#pragma once
#include "support/TempDir.h"

#include <string>

// The local test certificate authority of scripts/make-test-ca.sh, made afresh in a temporary
// folder: ca.pem to trust, and a server certificate for 127.0.0.1, ::1 and localhost.
class TestCa
{
public:
    TestCa();
    // False when the script failed; Error() then says why.
    bool Made() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    std::string CaFile() const { return m_folder.File("ca.pem"); }
    std::string ServerCertificate() const { return m_folder.File("server.pem"); }
    std::string ServerKey() const { return m_folder.File("server-key.pem"); }
    // A self-signed certificate and key for elsewhere.test only, in the same folder: trusted
    // where it is given as CA file, yet good for no address of this machine.
    bool MakeCertificateForAnotherName();
    std::string OtherCertificate() const { return m_folder.File("other.pem"); }
    std::string OtherKey() const { return m_folder.File("other-key.pem"); }

private:
    TempDir m_folder;
    std::string m_error;
};
