# The site's page says which version it is: a <meta name="version"> after its charset, and the
# version in place of any @VARTELIO_VERSION@ the page's text holds.
#   cmake -DPAGE=site/index.html -DVERSION=x.y.z -P page-version.cmake
file(READ ${PAGE} page)
string(FIND "${page}" "<meta charset=\"utf-8\">\n" at)
if(at LESS 0)
  message(FATAL_ERROR "page-version.cmake: ${PAGE} has no <meta charset=\"utf-8\"> line to put the version after")
endif()
string(REPLACE "<meta charset=\"utf-8\">\n" "<meta charset=\"utf-8\">\n<meta name=\"version\" content=\"${VERSION}\">\n" page "${page}")
string(REPLACE "@VARTELIO_VERSION@" "${VERSION}" page "${page}")
file(WRITE ${PAGE} "${page}")
