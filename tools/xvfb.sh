# shellcheck shell=bash
# Sourced by the test scripts: `"${xvfb[@]}" command...` runs the command on an X server of its
# own (Xvfb, whose OpenGL is Mesa's llvmpipe, the renderer the tests' pictures were made with),
# whatever display the shell has: the desktop tests move the pointer, type and take pictures of
# the screen, and a user's desktop (its size, window manager, compositor, GPU driver) would both
# suffer them and change what they see.
if ! command -v xvfb-run >/dev/null; then
    echo "The tests need xvfb-run (tools/install-deps.sh installs it)." >&2
    exit 1
fi
# shellcheck disable=SC2034 # used by the scripts that source this
xvfb=(env -u __GLX_VENDOR_LIBRARY_NAME GALLIUM_DRIVER=llvmpipe
    xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX -noreset")
