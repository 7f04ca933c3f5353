# Installs what the build and the tests need on a Debian machine, when missing.
# Sourced by scripts/run and scripts/test.
#
#   BINDERY_WANT_CLANG=1   also clang, for the sanitizer build and the fuzz targets
#   BINDERY_WANT_CROSS=1   also the cross compilers, the other targets' terminal
#                          libraries and qemu-user, for the runtimes of other
#                          targets and the tests that run their books;
#                          mingw-w64 and wine for the Windows runtime and its
#                          tests (wine for the `wine` command a user types,
#                          wine64 for the program it starts), osslsigncode
#                          and openssl to sign a Windows book and verify it
#   BINDERY_WANT_PACKAGE=1 also what makes the Debian package (dpkg-shlibdeps, in
#                          dpkg-dev, and file, with which CPack finds the programs
#                          to ask it about)
#   BINDERY_WANT_PACKAGE_CHECK=1
#                          also what checks it: lintian, and debootstrap with
#                          Debian's archive keys for the clean root it is
#                          installed into
#
# Packages come without their recommendations: every one the build or a test
# uses is named here, and a recommendation would bring hundreds more (graphics
# drivers, a Java runtime, and wine's 32-bit half for a foreign architecture,
# whose `wine` cannot start on this one).
bindery_install_deps() {
  # The Unicode tables are generated from unicode-data, whose
  # NormalizationTest.txt comes compressed (bzip2). The tests also read manual
  # pages (man-db, bsdextrautils for col), look at processes (procps) and
  # executables (binutils), stop a program at a chosen system call (strace),
  # measure a bind's peak memory (GNU time), and convert text (iconv, in
  # libc-bin, which every system has).
  local pkgs=(cmake g++ make pkg-config libncurses-dev zlib1g-dev libmd4c-dev libzip-dev libxml2-dev libunibreak-dev
              libgtest-dev libgmock-dev libbenchmark-dev unicode-data bzip2 tmux less man-db bsdextrautils procps
              binutils strace time)
  local arches=()
  [ "${BINDERY_WANT_CLANG:-0}" = 1 ] && pkgs+=(clang libclang-rt-14-dev)
  [ "${BINDERY_WANT_PACKAGE:-0}" = 1 ] && pkgs+=(dpkg-dev file)
  [ "${BINDERY_WANT_PACKAGE_CHECK:-0}" = 1 ] && pkgs+=(lintian debootstrap debian-archive-keyring)
  if [ "${BINDERY_WANT_CROSS:-0}" = 1 ]; then
    local native
    native=$(dpkg --print-architecture)
    # Each target needs its cross compiler and, from Debian's multiarch
    # archive, its own static terminal library.
    local target
    for target in arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf amd64:x86-64-linux-gnu; do
      local arch=${target%%:*} triplet=${target#*:}
      [ "$arch" = "$native" ] && continue
      arches+=("$arch")
      pkgs+=("g++-$triplet" "libncurses-dev:$arch" "zlib1g-dev:$arch")
    done
    pkgs+=(qemu-user)
    [ "$native" = amd64 ] && pkgs+=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 osslsigncode openssl)
  fi
  local missing=()
  for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  local a
  for a in "${arches[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$a" || $sudo dpkg --add-architecture "$a"
  done
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
