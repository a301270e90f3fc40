# SPDX-FileCopyrightText: 2026 The Zindle developers
# SPDX-License-Identifier: MIT
# Writes SITE/sw.js from TEMPLATE: the list of the site's files (all but the
# worker itself, by their paths in the site, in order) and the site's
# version, the SHA-256 of every file's name and digest. Run after each build
# of the site:  cmake -DSITE=... -DTEMPLATE=web/sw.js -P web/ServiceWorker.cmake
file(GLOB_RECURSE names RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM names sw.js)
list(SORT names)
set(digests "")
set(quoted "")
foreach(name ${names})
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  list(APPEND quoted "'${name}'")
endforeach()
string(SHA256 ZINDLE_SITE_VERSION "${digests}")
string(SUBSTRING ${ZINDLE_SITE_VERSION} 0 16 ZINDLE_SITE_VERSION)
list(JOIN quoted ", " ZINDLE_SITE_FILES)
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
