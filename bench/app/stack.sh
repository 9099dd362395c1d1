# Sourced by the client benchmarks: the stack a client meets when it starts, on free ports and a
# display of its own.
#
#   stack_begin BUILD_DIR SITES   makes "work" (a private temporary folder) and the "pids" array,
#                                 stops the processes listed in pids and removes work when the
#                                 script ends, and starts the stack (stack_start)
#   stack_start BUILD_DIR SITES   a virtual X display with a tray host, the chat server, and the web
#                                 service with SITES sites, each with a logo of its own; sets
#                                 display, service (host:port), client_home (a user with a stored
#                                 log-in and the service's address in the settings) and client_env,
#                                 the command prefix that runs a program in the client's environment

stack_wait_for() { # seconds, description, command...
    local seconds=$1 what=$2
    shift 2
    for ((i = 0; i < seconds * 10; i++)); do
        if "$@" 2>/dev/null; then return 0; fi
        sleep 0.1
    done
    echo "timed out waiting for $what; the logs say:" >&2
    tail -n 5 "$work"/*.log >&2
    exit 1
}

stack_port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

stack_stop() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
}

stack_begin() {
    work=$(mktemp -d)
    chmod 700 "$work"
    pids=()
    trap 'stack_stop; rm -rf "$work"' EXIT
    stack_start "$@"
}

stack_start() {
    local build=$1 sites=$2
    local demo_sites=12 # what the service seeds

    # The display (the first free one, which Xvfb names) and the tray host.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    stack_wait_for 10 "Xvfb" grep -q '[0-9]' "$work/display"
    display=:$(head -n 1 "$work/display")
    DISPLAY=$display trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 \
        >/dev/null 2>&1 &
    pids+=($!)

    # The chat server on a free port.
    head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | head -c 24 >"$work/chat-password"
    local chat_port=6667
    while stack_port_open "$chat_port"; do chat_port=$((chat_port + 1)); done
    scripts/start-ngircd.sh "$work/ngircd" "$chat_port" "$work/chat-password" >"$work/ngircd.log" 2>&1 &
    pids+=($!)
    stack_wait_for 10 "the chat server" stack_port_open "$chat_port"

    # The service with its sites, each with a logo of its own.
    mkdir -p "$work/data/logo"
    cp server/data/logo/* "$work/data/logo/"
    for ((i = 0; i < sites - demo_sites; i++)); do cp server/data/logo/101_logo.gif "$work/data/logo/b${i}_logo.gif"; done
    "$build/bin/daubmate-server" --db "$work/service.db" --data-dir "$work/data" --host 127.0.0.1 --port 0 \
        --seed demo --hash-cost min --chat-host 127.0.0.1 --chat-port "$chat_port" \
        --chat-password-file "$work/chat-password" --access-log >"$work/service.out" 2>"$work/service.log" &
    pids+=($!)
    stack_wait_for 30 "the web service" grep -q '^listening on ' "$work/service.out"
    service=$(sed -n '1s/^listening on //p' "$work/service.out")
    local positions=(1 5 12 40) # no favourites: those have no logo
    for ((i = 0; i < sites - demo_sites; i++)); do
        "$build/bin/daubmate-server" admin --db "$work/service.db" site-set --id "b$i" --name "Bench Bingo $i" \
            --position "${positions[i % 4]}" --site-url https://bench.example/ \
            --register-url https://bench.example/register --description-url https://bench.example/about >/dev/null
    done

    # A user with a stored log-in, talking to this service.
    client_home=$work/home
    mkdir -p "$client_home/.config/Velmora" "$client_home/.local/share" "$client_home/run" "$client_home/tmp"
    chmod 700 "$client_home/run"
    printf '[Daubmate]\nDaubmate=demo;demo123;\nServiceHost=%s\n' "$service" >"$client_home/.config/Velmora/Daubmate.conf"
    chmod 600 "$client_home/.config/Velmora/Daubmate.conf"
    client_env=(env -i PATH="$PATH" HOME="$client_home" XDG_CONFIG_HOME="$client_home/.config"
        XDG_DATA_HOME="$client_home/.local/share" XDG_RUNTIME_DIR="$client_home/run" TMPDIR="$client_home/tmp"
        DISPLAY="$display" LANG=C.UTF-8)
}

