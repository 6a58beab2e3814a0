# Writes the site's service worker (sw.js) from web/sw.js.in: the SHA-256 of
# every file the site serves, which the worker checks each file it keeps
# against, and its cache named by a hash of them all, so that a new build,
# and only a new build, replaces what browsers keep.
#   cmake -DSITE=dir -DTEMPLATE=sw.js.in -DFILES=a,b,... -P MakeServiceWorker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(listed "")
foreach(name ${FILES})
    file(SHA256 ${SITE}/${name} hash)
    string(APPEND hashes "${name}:${hash}\n")
    string(APPEND listed "  \"${name}\": \"${hash}\",\n")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 TOLVARA_SITE_VERSION)
string(REGEX REPLACE ",\n$" "" TOLVARA_SITE_FILES "${listed}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
