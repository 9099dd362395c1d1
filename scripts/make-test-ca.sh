#!/usr/bin/env bash
# Makes a local test certificate authority and a server certificate it signed, for HTTPS on this
# machine only (127.0.0.1, ::1 and localhost). Never use them on a network.
#   scripts/make-test-ca.sh FOLDER
# FOLDER receives ca.pem (give it to clients as the one trusted CA), server.pem and
# server-key.pem (give them to daubmate-server --tls-cert / --tls-key). ca-key.pem stays in the
# folder; keys are owner-only. Nothing is installed into the system's trust store.
set -euo pipefail
if [[ $# -ne 1 ]]; then
    echo "usage: $0 FOLDER" >&2
    exit 2
fi
folder=$1
mkdir -p "$folder"
cd "$folder"
umask 077
days=30

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days "$days" \
    -subj "/CN=Daubmate test CA" -keyout ca-key.pem -out ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=localhost" -keyout server-key.pem -out server.csr 2>/dev/null
cat >server.ext <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost
EXT
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days "$days" \
    -extfile server.ext -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
# The certificates are public; only the keys stay owner-only.
chmod 644 ca.pem server.pem
openssl verify -CAfile ca.pem server.pem >/dev/null
echo "test CA and server certificate for 127.0.0.1 and localhost in $(pwd)"
