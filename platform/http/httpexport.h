#pragma once

// The HTTP layer is a static library, but the command server links it into a shared library
// whose host uses the request, the response and the handler base. Those classes keep default
// visibility so that the shared library can export them while everything else stays hidden.
#if defined(_WIN32)
#define SORVEX_HTTP_EXPORT
#else
#define SORVEX_HTTP_EXPORT __attribute__((visibility("default")))
#endif
