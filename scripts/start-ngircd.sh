#!/usr/bin/env bash
# Writes an ngircd configuration for the local chat server and runs ngircd in the foreground.
#   scripts/start-ngircd.sh CONF_DIR PORT PASSWORD_FILE
# CONF_DIR receives ngircd.conf (owner-only: it holds the password) and an empty MOTD file.
# The server listens on loopback only; flood penalties and the per-address connection limit are
# off so that tests and several local clients are not slowed down or refused.
set -euo pipefail
if [[ $# -ne 3 ]]; then
    echo "usage: $0 CONF_DIR PORT PASSWORD_FILE" >&2
    exit 2
fi
conf_dir=$1
port=$2
password_file=$3
ngircd=${NGIRCD:-/usr/sbin/ngircd}

if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "$0: bad port '$port'" >&2
    exit 2
fi
password=$(<"$password_file")
# A blank or "#"/";" inside the value would change how ngircd reads the line.
if [[ $password =~ [[:space:]\;\#] ]]; then
    echo "$0: the chat password must not contain blanks, ';' or '#'" >&2
    exit 2
fi

mkdir -p "$conf_dir"
# Absolute paths: ngircd reads its MOTD file again later, whatever its working folder is then.
conf_dir=$(cd "$conf_dir" && pwd)
conf=$conf_dir/ngircd.conf
motd=$conf_dir/ngircd.motd
echo "Welcome to the Daubmate chat." >"$motd"

# Started as root, ngircd switches to the unprivileged "irc" account (it must then still be able
# to read its files); started as a normal user it keeps that user.
uid_line=""
if [[ $(id -u) -eq 0 ]] && getent passwd irc >/dev/null; then
    uid_line="ServerUID = irc
    ServerGID = irc"
    chown irc "$conf_dir" "$motd"
fi

umask 077
tmp=$(mktemp "$conf_dir/ngircd.conf.XXXXXX")
cat >"$tmp" <<CONF
[Global]
    Name = daubmate.chat.local
    Info = Daubmate chat
    AdminInfo1 = Daubmate local chat server
    AdminInfo2 = loopback only
    AdminEMail = root@localhost
    Listen = 127.0.0.1
    Ports = $port
    Password = $password
    PidFile =
    MotdFile = $motd
    $uid_line

[Limits]
    MaxConnectionsIP = 0
    MaxNickLength = 31
    MaxPenaltyTime = 0

[Options]
    DNS = no
    Ident = no
    PAM = no
CONF
if [[ -n $uid_line ]]; then
    chown irc "$tmp"
fi
mv "$tmp" "$conf"

"$ngircd" --configtest -f "$conf" >/dev/null
exec "$ngircd" -n -f "$conf"
