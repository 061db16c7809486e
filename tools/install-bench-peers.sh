#!/usr/bin/env bash
# Installs the LV2 plug-ins that qmr_peer_bench measures ours against
# (Calf Compressor and Tape Simulator, LSP Compressor Stereo, x42 dpl). The build and
# the tests do not need them. Does nothing when they are all there already.
set -euo pipefail

exec "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh" calf-plugins lsp-plugins-lv2 x42-plugins
