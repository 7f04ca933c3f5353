# Installs what the build and the tests need on a Debian machine, when missing.
# Sourced by scripts/run and scripts/test.
bindery_install_deps() {
  local pkgs=(cmake g++ make pkg-config libncurses-dev libmd4c-dev libgtest-dev libgmock-dev
              libbenchmark-dev tmux less)
  [ "${BINDERY_WANT_CLANG:-0}" = 1 ] && pkgs+=(clang libclang-rt-14-dev)
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}
