#!/usr/bin/env bash
# Writes an ngircd configuration for the local chat server and runs ngircd in the foreground.
#   scripts/start-ngircd.sh [--tls CERT_FILE KEY_FILE] CONF_DIR PORT PASSWORD_FILE
#       one chat password for everyone (the first line of PASSWORD_FILE); chat identities are
#       not checked, so clients show no one as a contact.
#   scripts/start-ngircd.sh [--tls CERT_FILE KEY_FILE] --chat-auth SERVER_PROGRAM KEY_FILE CONF_DIR PORT
#       every client must register with its account id as USER name and the chat token the
#       service handed it at log-in as password; ngircd asks PAM, and PAM runs
#       "SERVER_PROGRAM chat-auth --chat-token-key-file ..." (pam_exec) to check the token.
#       This needs the PAM service file /etc/pam.d/daubmate-chat-<pid>, which only root can
#       write: the script writes it as root, or through "sudo -n" when that works without a
#       password, and removes it when ngircd ends. Without either it says so and ends with
#       exit code 3 (callers fall back to the first form).
#   With --tls, PORT takes TLS connections only (the PEM certificate chain and its key; ngircd
#   reads them before it gives up root) and no plain port is opened.
# CONF_DIR receives ngircd.conf (owner-only) and an empty MOTD file. The server listens on
# loopback only; flood penalties and the per-address connection limit are off so that tests and
# several local clients are not slowed down or refused.
set -euo pipefail
usage() {
    echo "usage: $0 [--tls CERT_FILE KEY_FILE] CONF_DIR PORT PASSWORD_FILE" >&2
    echo "       $0 [--tls CERT_FILE KEY_FILE] --chat-auth SERVER_PROGRAM KEY_FILE CONF_DIR PORT" >&2
    exit 2
}
tls_cert=""
tls_key=""
if [[ ${1:-} == --tls ]]; then
    [[ $# -ge 3 ]] || usage
    tls_cert=$(realpath "$2")
    tls_key=$(realpath "$3")
    shift 3
    # Blanks, ";" or "#" would change how ngircd reads the lines that name them.
    if [[ $tls_cert$tls_key =~ [[:space:]\;\#] ]]; then
        echo "$0: the certificate and key paths must not contain blanks, ';' or '#'" >&2
        exit 2
    fi
fi
chat_auth=0
if [[ ${1:-} == --chat-auth ]]; then
    [[ $# -eq 5 ]] || usage
    chat_auth=1
    server_program=$(realpath "$2")
    key_file=$3
    conf_dir=$4
    port=$5
else
    [[ $# -eq 3 ]] || usage
    conf_dir=$1
    port=$2
    password_file=$3
fi
ngircd=${NGIRCD:-/usr/sbin/ngircd}

if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "$0: bad port '$port'" >&2
    exit 2
fi

as_root=()
pam_file=""
auth_dir=""
if ((chat_auth)); then
    if [[ $(id -u) -ne 0 ]]; then
        if ! sudo -n true 2>/dev/null; then
            echo "$0: checking chat identities needs the PAM service file /etc/pam.d/daubmate-chat-$$," \
                "which only root can write: run as root or allow sudo without a password." >&2
            exit 3
        fi
        as_root=(sudo -n)
    fi
    # pam_exec takes its command line from the PAM file, split at blanks.
    if [[ $server_program =~ [[:space:]] ]]; then
        echo "$0: the server program's path must not contain blanks: $server_program" >&2
        exit 2
    fi
    # Files of instances that were killed outright stay behind; their process is gone.
    for stale in /etc/pam.d/daubmate-chat-*; do
        [[ -e $stale ]] || continue
        kill -0 "${stale##*-}" 2>/dev/null || "${as_root[@]}" rm -f "$stale"
    done
else
    password=$(<"$password_file")
    # A blank or "#"/";" inside the value would change how ngircd reads the line.
    if [[ $password =~ [[:space:]\;\#] ]]; then
        echo "$0: the chat password must not contain blanks, ';' or '#'" >&2
        exit 2
    fi
fi

mkdir -p "$conf_dir"
# Absolute paths: ngircd reads its MOTD file again later, whatever its working folder is then.
conf_dir=$(cd "$conf_dir" && pwd)
conf=$conf_dir/ngircd.conf
motd=$conf_dir/ngircd.motd
echo "Welcome to the Daubmate chat." >"$motd"

# Started as root, ngircd switches to the unprivileged "irc" account (it must then still be able
# to read its files, and its PAM checks run as irc); started as a normal user it keeps that user.
uid_line=""
chat_user=$(id -un)
if [[ $(id -u) -eq 0 ]] && getent passwd irc >/dev/null; then
    uid_line="ServerUID = irc
    ServerGID = irc"
    chat_user=irc
    chown irc "$conf_dir" "$motd"
fi

cleanup() {
    [[ -n $pam_file ]] && "${as_root[@]}" rm -f "$pam_file"
    [[ -n $auth_dir ]] && rm -rf "$auth_dir"
    return 0
}
trap cleanup EXIT

umask 077
if ((chat_auth)); then
    # The key goes where the chat server's account can read it and nobody else can.
    auth_dir=$(mktemp -d /tmp/daubmate-chat-auth.XXXXXX)
    cp "$key_file" "$auth_dir/chat-token-key"
    chmod 755 "$auth_dir"
    chmod 400 "$auth_dir/chat-token-key"
    [[ $chat_user == irc ]] && chown irc "$auth_dir/chat-token-key"
    pam_file=/etc/pam.d/daubmate-chat-$$
    printf '%s\n' "# Daubmate chat identities for the ngircd of $conf (removed when it ends)" \
        "auth required pam_exec.so expose_authtok quiet $server_program chat-auth --chat-token-key-file $auth_dir/chat-token-key" \
        "account required pam_permit.so" | "${as_root[@]}" tee "$pam_file" >/dev/null
    "${as_root[@]}" chmod 644 "$pam_file"
    auth_lines="    PAM = yes
    PAMIsOptional = no
    PAMServiceName = daubmate-chat-$$"
    password_line=""
else
    auth_lines="    PAM = no"
    password_line="Password = $password"
fi

if [[ -n $tls_cert ]]; then
    plain_ports=""
    tls_section="[SSL]
    CertFile = $tls_cert
    KeyFile = $tls_key
    Ports = $port"
else
    plain_ports=$port
    tls_section=""
fi

tmp=$(mktemp "$conf_dir/ngircd.conf.XXXXXX")
cat >"$tmp" <<CONF
[Global]
    Name = daubmate.chat.local
    Info = Daubmate chat
    AdminInfo1 = Daubmate local chat server
    AdminInfo2 = loopback only
    AdminEMail = root@localhost
    Listen = 127.0.0.1
    Ports = $plain_ports
    $password_line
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
$auth_lines

$tls_section
CONF
if [[ -n $uid_line ]]; then
    chown irc "$tmp"
fi
mv "$tmp" "$conf"

"$ngircd" --configtest -f "$conf" >/dev/null
# ngircd runs as a child so that the PAM file goes when it ends or this script is stopped.
"$ngircd" -n -f "$conf" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT HUP
status=0
wait "$child" || status=$?
# A signal interrupts the first wait; the second one collects ngircd itself.
kill -0 "$child" 2>/dev/null && { wait "$child" || status=$?; }
exit "$status"
