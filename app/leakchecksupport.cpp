#include "leakchecksupport.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

bool isGraphicsDriver(const char *path)
{
    static const char suffix[] = "_dri.so";
    const size_t length = path ? std::strlen(path) : 0;
    return length >= sizeof suffix - 1 &&
        std::strcmp(path + length - (sizeof suffix - 1), suffix) == 0;
}

int keepLoaded(dl_phdr_info *info, size_t, void *)
{
    // RTLD_NOLOAD loads nothing new; RTLD_NODELETE keeps the object to the end. The handle
    // is left open on purpose.
    if (isGraphicsDriver(info->dlpi_name))
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

} // namespace

void LeakCheckSupport::keepGraphicsDriversLoaded()
{
    dl_iterate_phdr(keepLoaded, nullptr);
}
