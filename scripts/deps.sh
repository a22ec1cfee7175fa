# Debian packages the build, the tests and the demo need. Sourced by demo.sh and
# test.sh; installs only what is absent. README.md says why each one is here.
QEL_DEB_PACKAGES=(
  g++ cmake ninja-build ccache mold pkg-config python3 python3-markdown
  libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev
  sox python3-dbf socat crudini
  qt6-base-dev fonts-dejavu-core xvfb xauth
  libasound2-dev
  libespeak-ng-dev espeak-ng
  libpocketsphinx-dev pocketsphinx-en-us libexpat1-dev
  libtiff-dev libtiff-tools
  tcl8.6 lua5.4 sqlite3
  mingw-w64-common
  libsqlite3-dev libpq-dev unixodbc-dev libsqliteodbc postgresql
  libcurl4-openssl-dev python3-pyftpdlib openssl
  openjdk-17-jdk-headless
)

qel_install_deps() {
  local missing=()
  for p in "${QEL_DEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages and not root: ${missing[*]}" >&2
      return 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
}
