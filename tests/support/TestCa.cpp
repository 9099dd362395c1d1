/*
 * Builds the test certificate authority by running the repository's script into a fresh TempDir,
 * and can add a self-signed certificate for another name through openssl. Each step stores an
 * empty error on success or the tool's stderr on failure.
 */
#include "support/TestCa.h"

#include "support/HostProcess.h"

namespace {
// Runs program with args; empty when it succeeded, else what it said.
std::string Run(const QString& program, const QStringList& args)
{
    HostProcess process;
    process.start(program, args);
    // A run fails on a 60-second timeout, a crash or any nonzero exit code.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program.toStdString() + " failed: " + process.readAllStandardError().toStdString();
    return {};
}
} // namespace

TestCa::TestCa()
{
    m_error = Run("bash", {QString::fromStdString(std::string(DAUBMATE_SOURCE_DIR) + "/scripts/make-test-ca.sh"),
                           QString::fromStdString(m_folder.Path())});
}

bool TestCa::MakeCertificateForAnotherName()
{
    // Overwrites the earlier error, so Made() reflects only the latest step.
    m_error =
        Run("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days",
                        "2", "-subj", "/CN=elsewhere.test", "-addext", "subjectAltName=DNS:elsewhere.test", "-keyout",
                        QString::fromStdString(OtherKey()), "-out", QString::fromStdString(OtherCertificate())});
    return Made();
}
