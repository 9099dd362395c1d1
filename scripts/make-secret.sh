# make_secret FILE: writes a new random secret into FILE unless it already holds one. Secrets are
# letters and digits only, so every config format takes them; files are owner-only. Sourced by
# the scripts that start the stack.
make_secret() {
    if [[ ! -s $1 ]]; then
        local secret
        secret=$(head -c 4096 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9')
        (umask 077; printf '%s\n' "${secret:0:32}" >"$1")
    fi
}
