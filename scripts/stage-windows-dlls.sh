# stage_windows_dlls STAGE QT_PREFIX: puts beside the Windows programs in STAGE the Qt plugins the
# client loads (the Windows platform, the native style, the picture formats the service's logos
# come in) and every DLL those files import that is not part of Windows, and the DLLs those import
# in turn. Sourced by the scripts that make a Windows copy of the client.
stage_windows_dlls() {
    local stage=$1 qt=$2 triple=i686-w64-mingw32 plugin file dll dir
    local search=("$qt/bin" /usr/lib/gcc/$triple/*-posix /usr/$triple/lib)
    for plugin in platforms/qwindows styles/qwindowsvistastyle imageformats/qgif imageformats/qico imageformats/qjpeg; do
        mkdir -p "$stage/$(dirname "$plugin")"
        cp "$qt/plugins/$plugin.dll" "$stage/$plugin.dll"
    done
    local pending=("$stage"/*.exe "$stage"/*/*.dll)
    while [[ ${#pending[@]} -gt 0 ]]; do
        file=${pending[0]}
        pending=("${pending[@]:1}")
        for dll in $($triple-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            [[ -e $stage/$dll ]] && continue
            for dir in "${search[@]}"; do
                if [[ -f $dir/$dll ]]; then
                    cp "$dir/$dll" "$stage/"
                    pending+=("$stage/$dll")
                    break
                fi
            done
        done
    done
}
