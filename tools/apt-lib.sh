# Sourced by the scripts that install packages: install_missing PKG... installs, with apt, those of the
# packages that are not installed yet, and nothing when all are there.
APT_SUDO=""
if [ "$(id -u)" != 0 ]; then APT_SUDO="sudo"; fi

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_missing() {
  local missing=() p
  for p in "$@"; do
    have_pkg "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    echo "(reading the package lists first; on a fresh machine the whole install takes a few minutes)"
    export DEBIAN_FRONTEND=noninteractive
    $APT_SUDO apt-get update -qq
    $APT_SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
