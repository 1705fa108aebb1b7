#!/usr/bin/env bash
# Builds the Debian package in build-package and checks it with Debian's own
# checkers, installing lintian and appstream when they are missing:
#   tools/package.sh      build-package/mendkit_<version>-<release>_<arch>.deb, then lintian
#                         (fails on errors) and appstreamcli on the metadata as installed
# Built with Debian's hardening flags and for /usr, where the picture module goes
# to the multiarch library folder.
set -euo pipefail
source "$(dirname "$0")/setup.sh"

install_missing "${packages[@]}" lintian appstream
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
configure build-package -DCMAKE_INSTALL_PREFIX=/usr
cmake --build build-package --parallel --target mendkit mendkit-cli mendkit-cli-pictures mendkit-cli-pages
rm -f build-package/mendkit_*.deb
(cd build-package && cpack -G DEB)
package=$(ls build-package/mendkit_*.deb)

lintian --fail-on error --info "$package"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$package" "$tree"
# The screenshot's address is not reached from here; the rest is checked offline.
appstreamcli validate-tree --no-net "$tree"
echo "$package: lintian and appstreamcli found no errors"
