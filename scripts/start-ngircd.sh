#!/usr/bin/env bash
# Writes an ngircd configuration for the local chat server and runs ngircd in the foreground.
#   scripts/start-ngircd.sh [OPTIONS] CONF_DIR PORT PASSWORD_FILE
#       one chat password for everyone (the first line of PASSWORD_FILE); chat identities are
#       not checked, so clients show no one as a contact.
#   scripts/start-ngircd.sh [OPTIONS] --chat-auth SERVER_PROGRAM KEY_FILE CONF_DIR PORT
#       every client must register with its account id as USER name and the chat token the
#       service handed it at log-in as password; ngircd asks PAM, and PAM runs
#       "SERVER_PROGRAM chat-auth --chat-token-key-file ..." (pam_exec) to check the token.
#       This needs the PAM service file /etc/pam.d/daubmate-chat-<pid>, which only root can
#       write: the script writes it as root, or through "sudo -n" when that works without a
#       password, and removes it when ngircd ends. Without either it says so and ends with
#       exit code 3 (callers fall back to the first form).
# OPTIONS, in any order:
#   --tls CERT_FILE KEY_FILE PORT takes TLS connections only (the PEM certificate chain and its
#                            key; ngircd reads them before it gives up root) and no plain port
#                            is opened.
#   --ping-timeout SECONDS   a silent client is asked for a PONG after SECONDS and dropped when
#                            none comes within SECONDS more (default 120 and 20); until then the
#                            server keeps the nick of a client that vanished without closing.
# and, to link several servers into one chat network, in which channels, presence and private
# messages span every server:
#   --name NAME              this server's name in the network (default daubmate.chat.local;
#                            every server of a network needs its own)
#   --link-password-file F   first line: the password the servers of the network link with
#   --peer NAME:PORT         connect to the server NAME on 127.0.0.1:PORT (and again when the
#                            link breaks)
#   --peer NAME              accept a link from the server NAME
# Each pair of servers is named on both sides, once with the port (the side that connects) and
# once without. Links use the client port (with --tls, TLS too).
# CONF_DIR receives ngircd.conf (owner-only) and an empty MOTD file. The server listens on
# loopback only; flood penalties and the per-address connection limit are off so that tests and
# several local clients are not slowed down or refused. The common channel is the one the
# package installs (packaging/server/ngircd-daubmate-channel.conf): made by the server, with no
# operator, so no user can take it over.
set -euo pipefail
usage() {
    echo "usage: $0 [OPTIONS] CONF_DIR PORT PASSWORD_FILE" >&2
    echo "       $0 [OPTIONS] --chat-auth SERVER_PROGRAM KEY_FILE CONF_DIR PORT" >&2
    echo "OPTIONS: --tls CERT_FILE KEY_FILE, --name NAME, --link-password-file FILE, --peer NAME[:PORT]," \
        "--ping-timeout SECONDS" >&2
    exit 2
}
tls_cert=""
tls_key=""
server_name=daubmate.chat.local
link_password_file=""
peers=()
ping_lines="PingTimeout = 120
    PongTimeout = 20"
while true; do
    case ${1:-} in
    --tls)
        [[ $# -ge 3 ]] || usage
        tls_cert=$(realpath "$2")
        tls_key=$(realpath "$3")
        shift 3
        # Blanks, ";" or "#" would change how ngircd reads the lines that name them.
        if [[ $tls_cert$tls_key =~ [[:space:]\;\#] ]]; then
            echo "$0: the certificate and key paths must not contain blanks, ';' or '#'" >&2
            exit 2
        fi
        ;;
    --ping-timeout)
        [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || usage
        ping_lines="PingTimeout = $2
    PongTimeout = $2"
        shift 2
        ;;
    --name | --link-password-file | --peer)
        [[ $# -ge 2 ]] || usage
        case $1 in
        --name) server_name=$2 ;;
        --link-password-file) link_password_file=$2 ;;
        --peer) peers+=("$2") ;;
        esac
        shift 2
        ;;
    *) break ;;
    esac
done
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
channel_file=$(cd "$(dirname "$0")/.." && pwd)/packaging/server/ngircd-daubmate-channel.conf

if ! [[ $port =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "$0: bad port '$port'" >&2
    exit 2
fi

# One [Server] block per peer; names and the password go into the configuration as they are.
server_blocks=""
if ((${#peers[@]})); then
    link_password=$(<"$link_password_file")
    if [[ -z $link_password || $link_password =~ [[:space:]\;\#] || $link_password == :* ]]; then
        echo "$0: the link password must be set, without blanks, ';', '#' or a leading ':'" >&2
        exit 2
    fi
fi
for peer in "${peers[@]}" "$server_name"; do
    if ! [[ $peer =~ ^[A-Za-z0-9.-]+(:[0-9]+)?$ ]]; then
        echo "$0: bad server name '$peer'" >&2
        exit 2
    fi
done
for peer in "${peers[@]}"; do
    connect=""
    if [[ $peer == *:* ]]; then
        connect="Host = 127.0.0.1
    Port = ${peer##*:}"
        [[ -n $tls_cert ]] && connect+="
    SSLConnect = yes"
    fi
    server_blocks+="
[Server]
    Name = ${peer%%:*}
    $connect
    MyPassword = $link_password
    PeerPassword = $link_password
"
done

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
    # Files of instances that were killed outright stay behind; their process is gone. A
    # process of another user answers kill -0 with "not permitted": it lives, and so does its file.
    for stale in /etc/pam.d/daubmate-chat-*; do
        [[ -e $stale ]] || continue
        pid=${stale##*-}
        kill -0 "$pid" 2>/dev/null || [[ $(LC_ALL=C kill -0 "$pid" 2>&1) == *"not permitted"* ]] ||
            "${as_root[@]}" rm -f "$stale"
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
    # The key goes where the chat server's account can read it and nobody else can. The checker
    # runs as that account too, which may not reach the program where it was built (a private
    # temporary folder, a home folder): a copy goes beside the key.
    auth_dir=$(mktemp -d /tmp/daubmate-chat-auth.XXXXXX)
    cp "$key_file" "$auth_dir/chat-token-key"
    cp "$server_program" "$auth_dir/daubmate-server"
    chmod 755 "$auth_dir" "$auth_dir/daubmate-server"
    chmod 400 "$auth_dir/chat-token-key"
    [[ $chat_user == irc ]] && chown irc "$auth_dir/chat-token-key"
    pam_file=/etc/pam.d/daubmate-chat-$$
    printf '%s\n' "# Daubmate chat identities for the ngircd of $conf (removed when it ends)" \
        "auth required pam_exec.so expose_authtok quiet $auth_dir/daubmate-server chat-auth --chat-token-key-file $auth_dir/chat-token-key" \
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
    Name = $server_name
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
    # A linked server that restarts is linked again within seconds, not ngircd's minute.
    ConnectRetry = 5
    MaxConnectionsIP = 0
    MaxNickLength = 31
    MaxPenaltyTime = 0
    $ping_lines

[Options]
    DNS = no
    Ident = no
$auth_lines

$tls_section
$server_blocks
$(<"$channel_file")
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
# A signal interrupts a wait; the script ends only with ngircd, however many signals come.
while kill -0 "$child" 2>/dev/null; do
    status=0
    wait "$child" || status=$?
done
exit "$status"
