#!/usr/bin/env bash
# The packages installed for real with dpkg, their maintainer scripts included, on a copy of this
# machine that nobody else sees: /etc, /usr and /var are overlays in a mount, network and process
# namespace of their own, gone when the script ends. Needs root.
#   - installing makes the system user and the chat token key and enables nothing;
#   - the service runs as its user from the installed files;
#   - ngircd, configured with the snippet, lets a client in only with the chat token of its
#     account: the installed PAM service checks it;
#   - purging removes the key and keeps the database.
#   scripts/package-dpkg-test.sh [PACKAGE_DIR]      (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ${DAUBMATE_IN_NAMESPACE:-} != 1 ]]; then
    if [[ $(id -u) -ne 0 ]]; then
        echo "$0: needs root (for dpkg, in namespaces of its own)" >&2
        exit 1
    fi
    exec env DAUBMATE_IN_NAMESPACE=1 unshare --mount --net --pid --fork --mount-proc bash "$0" "$@"
fi
dir=$(realpath "${1:-build-package}")
. scripts/wait-for.sh
fail() {
    echo "dpkg test: $*" >&2
    exit 1
}

work=$(mktemp -d)
mount --make-rprivate /
for tree in etc usr var; do
    mkdir -p "$work/$tree/upper" "$work/$tree/work"
    mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$work/$tree/upper,workdir=$work/$tree/work" "/$tree"
done
ip link set lo up
cleanup() {
    kill -TERM -- -1 2>/dev/null || true # everything else in this process namespace
    wait 2>/dev/null || true
    for tree in var usr etc; do umount -l "/$tree" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

echo "-- install"
export DEBIAN_FRONTEND=noninteractive
dpkg -i "$dir"/daubmate_*.deb "$dir"/daubmate-server_*.deb >"$work/dpkg.log" 2>&1 || fail "$(cat "$work/dpkg.log")"
user=$(getent passwd daubmate) || fail "no user daubmate"
IFS=: read -r _ _ uid _ _ home shell <<<"$user"
((uid < 1000)) && [[ $home == /var/lib/daubmate && $shell == /usr/sbin/nologin ]] || fail "not a system user: $user"
[[ $(stat -c '%a %U %G' /etc/daubmate/chat-token-key) == "640 root irc" ]] || fail "the chat token key is open"
[[ ! -e /etc/systemd/system/multi-user.target.wants/daubmate-server.service ]] || fail "the service was enabled"
echo "system user, chat token key (640 root:irc), nothing enabled"

echo "-- the service, as its user"
# What systemd does for the unit: the state folder and the key among the credentials.
install -d -m 700 -o daubmate -g daubmate /var/lib/daubmate
credentials=$(mktemp -d)
install -m 400 -o daubmate /etc/daubmate/chat-token-key "$credentials/chat-token-key"
chmod 755 "$credentials"
options=$(. /etc/default/daubmate-server && echo "$DAUBMATE_SERVER_OPTS")
exec_start=$(sed -n 's/^ExecStart=//p' /lib/systemd/system/daubmate-server.service)
command=${exec_start//%d/$credentials}
read -ra argv <<<"${command//\$DAUBMATE_SERVER_OPTS/$options}"
runuser -u daubmate -- "${argv[@]}" --seed demo --hash-cost min >"$work/server.out" 2>"$work/server.err" &
wait_for 20 grep -q '^listening on 127.0.0.1:8080$' "$work/server.out" ||
    fail "the service did not start: $(cat "$work/server.err")"
[[ $(stat -c %U /var/lib/daubmate/daubmate.db) == daubmate ]] || fail "the database is not the service's"
exec 3<>/dev/tcp/127.0.0.1/8080
printf 'GET /sys/dmt_login.jsp?un=demo&pw=demo123&v=1.0.0.1&mac=noMAC HTTP/1.0\r\n\r\n' >&3
login=$(cat <&3)
exec 3<&-
login_answer='<login id="([0-9]+)".*IRCServer="127.0.0.1" IRCPort="6667" IRCPassword="([^"]+)"'
[[ $login =~ $login_answer ]] || fail "log-in refused: $login"
user_id=${BASH_REMATCH[1]}
token=${BASH_REMATCH[2]}
echo "runs as daubmate with its database in /var/lib/daubmate; a log-in hands out a chat token"

echo "-- ngircd with the snippet, through PAM"
sed -i 's|^\s*;IncludeDir = .*|\tIncludeDir = /etc/daubmate/ngircd|; s|^\s*;Listen = .*|\tListen = 127.0.0.1|' \
    /etc/ngircd/ngircd.conf
/usr/sbin/ngircd -n >"$work/ngircd.log" 2>&1 &
wait_for 20 bash -c 'exec 3<>/dev/tcp/127.0.0.1/6667' || fail "ngircd did not start: $(cat "$work/ngircd.log")"
# register NICK USER PASSWORD: the server's first answers to a registration.
register() {
    exec 4<>/dev/tcp/127.0.0.1/6667
    printf 'PASS %s\r\nNICK %s\r\nUSER %s 0 * :test\r\n' "$3" "$1" "$2" >&4
    timeout 10 head -c 2000 <&4 || true
    exec 4<&-
}
register "demo_$user_id" "$user_id" "$token" | grep -q " 001 demo_$user_id " ||
    fail "the chat server refused the account's own token: $(cat "$work/ngircd.log")"
register "demo_$user_id" "$((user_id + 1))" "$token" | grep -q " 001 " && fail "the token let another account in"
echo "the chat server lets the account in with its token, and no other account"
# The first member of the common channel, after the welcome, tries to take the channel over.
exec 4<>/dev/tcp/127.0.0.1/6667
printf 'PASS %s\r\nNICK %s\r\nUSER %s 0 * :test\r\n' "$token" "demo_$user_id" "$user_id" >&4
while IFS= read -r -t 10 line <&4 && [[ $line != *" 001 "* ]]; do :; done
printf 'JOIN #daubmate\r\nMODE #daubmate +k key\r\nKICK #daubmate demo_%s\r\nQUIT\r\n' "$user_id" >&4
answers=$(timeout 10 cat <&4 || true)
exec 4<&-
grep -q " 353 demo_$user_id = #daubmate :demo_$user_id"$'\r' <<<"$answers" ||
    fail "the first member of #daubmate is its operator: $answers"
[[ $(grep -c " 482 demo_$user_id #daubmate " <<<"$answers") -eq 2 ]] ||
    fail "a member may set a key or kick in #daubmate: $answers"
echo "#daubmate belongs to nobody: its first member is no operator and may not set modes or kick"

echo "-- remove and purge"
dpkg --purge daubmate daubmate-server >"$work/dpkg.log" 2>&1 || fail "$(cat "$work/dpkg.log")"
[[ ! -e /etc/daubmate/chat-token-key && ! -e /usr/bin/daubmate-server ]] || fail "purge left the key or the program"
[[ -e /var/lib/daubmate/daubmate.db ]] || fail "purge lost the database"
echo "purged: key and programs gone, database kept"
