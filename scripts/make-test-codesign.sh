#!/usr/bin/env bash
# Makes a local test authority and a code-signing certificate it signed, for signing the Windows
# programs and installer in tests on this machine only. A real certificate is a setting of
# scripts/package-windows.sh (DAUBMATE_CODESIGN_CERT and DAUBMATE_CODESIGN_KEY).
#   scripts/make-test-codesign.sh FOLDER
# FOLDER receives ca.pem (the authority to verify against), codesign.pem and codesign-key.pem.
set -euo pipefail
if [[ $# -ne 1 ]]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
mkdir -p "$1"
cd "$1"
umask 077
days=30
openssl req -x509 -newkey rsa:3072 -nodes -days "$days" -subj "/CN=Daubmate test code signing CA" \
    -keyout ca-key.pem -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -subj "/CN=Velmora test code signing/O=Velmora" \
    -keyout codesign-key.pem -out codesign.csr 2>/dev/null
cat >codesign.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
EXT
openssl x509 -req -in codesign.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days "$days" \
    -extfile codesign.ext -out codesign.pem 2>/dev/null
rm -f codesign.csr codesign.ext ca.srl
chmod 644 ca.pem codesign.pem
echo "test code-signing certificate in $(pwd)"
