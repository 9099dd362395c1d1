#!/usr/bin/env bash
# Builds the Windows installer daubmate-setup-VERSION.exe into build-win32/package/: the win32
# build's programs with only the Qt and runtime DLLs and plugins they load, Authenticode-signed
# with osslsigncode, as is the installer.
#   scripts/package-windows.sh
# Signing: DAUBMATE_CODESIGN_CERT and DAUBMATE_CODESIGN_KEY (PEM files) name the certificate and
# its key, DAUBMATE_CODESIGN_CA the authorities that verify it (default: the system's); without
# them a test certificate is made (scripts/make-test-codesign.sh) in build-win32/codesign, whose
# ca.pem verifies the signatures. DAUBMATE_CODESIGN_TIMESTAMP_URL names a time-stamping service
# (RFC 3161), so that signatures stay good after the certificate expires. Every signature is
# verified before the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows-deps.sh
[[ -f build-win32/build.ninja ]] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target daubmate daubmate-updater

build=build-win32
stage=$build/package/stage
rm -rf "$stage"
mkdir -p "$stage"
version=$(sed -n 's/^project(Daubmate VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
qt=$(bash scripts/build-windows-deps.sh --prefixes | tr ';' '\n' | grep '/qt6-base-')
triple=i686-w64-mingw32

cp "$build/bin/daubmate.exe" "$build/bin/daubmate-updater.exe" "$stage/"
cp "$build/src/pictures/rendered/daubmate.ico" "$stage/"
. scripts/stage-windows-dlls.sh
stage_windows_dlls "$stage" "$qt"

# What is shipped carries no debugging information (most of the size of the build's files).
for file in "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll; do
    $triple-strip --strip-unneeded "$file"
done

# Signing.
cert=${DAUBMATE_CODESIGN_CERT:-}
key=${DAUBMATE_CODESIGN_KEY:-}
ca=${DAUBMATE_CODESIGN_CA:-/etc/ssl/certs/ca-certificates.crt}
if [[ -z $cert || -z $key ]]; then
    bash scripts/make-test-codesign.sh "$build/codesign" >/dev/null
    cert=$build/codesign/codesign.pem
    key=$build/codesign/codesign-key.pem
    ca=$build/codesign/ca.pem
fi
timestamp=()
[[ -n ${DAUBMATE_CODESIGN_TIMESTAMP_URL:-} ]] && timestamp=(-ts "$DAUBMATE_CODESIGN_TIMESTAMP_URL")
sign="$PWD/$build/package/sign.sh"
{
    echo '#!/usr/bin/env bash'
    echo '# Signs the file named by $1 in place.'
    echo 'set -euo pipefail'
    printf 'osslsigncode sign -certs %q -key %q -n Daubmate -h sha256' "$(realpath "$cert")" "$(realpath "$key")"
    [[ ${#timestamp[@]} -eq 0 ]] || printf ' %q' "${timestamp[@]}"
    echo ' -in "$1" -out "$1.signed" >/dev/null'
    echo 'mv "$1.signed" "$1"'
} >"$sign"
chmod +x "$sign"
for program in "$stage"/daubmate.exe "$stage"/daubmate-updater.exe; do
    "$sign" "$program"
done

setup=$build/package/daubmate-setup-$version.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$PWD/$stage" -DOUTFILE="$PWD/$setup" -DSIGN="$sign" \
    packaging/windows/daubmate.nsi
"$sign" "$setup"
for file in "$stage"/daubmate.exe "$stage"/daubmate-updater.exe "$setup"; do
    osslsigncode verify -CAfile "$ca" -in "$file" >/dev/null ||
        { echo "the signature of $file does not verify" >&2; exit 1; }
done
echo "$setup ($(du -h "$setup" | cut -f1))"
