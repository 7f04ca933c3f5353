#!/usr/bin/env bash
# The package where a user installs it: a clean Debian 12 root (debootstrap,
# minbase) gets the package with `apt install ./FILE.deb` and nothing else,
# then, inside that root and as an ordinary user, the installed bindery binds
# the shipped manuscript, checks it and describes it; the book's first page
# is read in tmux and its help (the installed HELP.DOC) opened; `man bindery`
# shows the page of this version; bash completes the tool's commands, options
# and targets; and `apt remove` takes away every file `dpkg -L` listed.
#
#   tests/package/debian_install_check.sh PACKAGE.deb     (as root)
#
# The root is made once and kept, as a tar file, in
# ${XDG_CACHE_HOME:-~/.cache}/bindery-test/, with the packages apt fetched
# into it; each run unpacks a fresh copy and deletes it afterwards. The
# packages come from the Debian mirror this machine's apt uses (or
# BINDERY_DEBIAN_MIRROR). Everything that mounts runs in a mount and PID
# namespace of its own, so no mount and no process of the root outlives
# the run, whatever happens to it.
set -euo pipefail

deb=$(realpath "${1:?usage: debian_install_check.sh PACKAGE.deb}")
[ "$(id -u)" = 0 ] || { echo "debian_install_check: needs root (debootstrap, chroot)" >&2; exit 1; }
suite=bookworm  # Debian 12
arch=$(dpkg --print-architecture)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/bindery-test
base=$cache/debian-$suite-$arch-minbase.tar
archives=$cache/debian-$suite-$arch-archives
mkdir -p "$cache" "$archives"

# The Debian archive this machine installs from, for the suite we need.
mirror=${BINDERY_DEBIAN_MIRROR:-$(apt-cache policy 2>/dev/null |
  awk -v s="$suite/main" '$3 == s && $2 ~ /^https?:/ { print $2; exit }')}

# A run that was killed outright leaves its copy of the root (never a mount:
# those went with its namespace); one a day old is no run still going.
find "$cache" -maxdepth 1 -name 'run.*' -type d -mtime +0 -exec rm -rf --one-file-system {} +
work=$(mktemp -d "$cache/run.XXXXXX")
cleanup() {
  # The namespace is gone by now, with every mount inside it: nothing below
  # the root is anything but its own files.
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

if [ ! -f "$base" ]; then
  echo "== making a Debian $suite root (once; kept in $cache)"
  debootstrap --variant=minbase "$suite" "$work/new" ${mirror:+"$mirror"} >"$work/debootstrap.log" 2>&1 ||
    { tail -20 "$work/debootstrap.log"; exit 1; }
  tar -C "$work/new" -cf "$work/base.tar" .
  mv "$work/base.tar" "$base"  # in one step, so a run beside this one never sees half a file
  rm -rf --one-file-system "$work/new"
fi

root=$work/root
mkdir "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
find "$archives" -name '*.deb' -exec cp -t "$root/var/cache/apt/archives/" {} +
sed "s|@DEB@|/tmp/$(basename "$deb")|; s|@VERSION@|$(dpkg-deb -f "$deb" Version)|" \
  "$(dirname "$0")/inside_root.sh" >"$root/tmp/inside_root.sh"

status=0
unshare --mount --pid --fork --kill-child bash -euo pipefail -c '
  root=$1
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
  mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
  mount -t tmpfs tmpfs "$root/dev/shm"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 TERM=xterm-256color \
    DEBIAN_FRONTEND=noninteractive ${http_proxy:+http_proxy=$http_proxy} bash /tmp/inside_root.sh
' check "$root" || status=$?

# What apt fetched is kept for the next run.
find "$root/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -t "$archives/" {} + 2>/dev/null || true
exit $status
