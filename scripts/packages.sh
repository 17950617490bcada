# The Debian packages the build, the tests and the demo need, installed when missing.
morvane_packages=(
  cmake ninja-build g++ pkg-config
  libpugixml-dev nlohmann-json3-dev libcurl4-openssl-dev libzip-dev libfmt-dev libfltk1.3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps x11-utils imagemagick librsvg2-bin python3
)

gf_install_packages() {
  local missing=()
  for package in "${morvane_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
