// A second process for the machine-wide connection tests: loads the library
// with dlopen and obeys one command per line on stdin, answering one line each.
//   open NAME   -> the code of GenOpenApplication
//   open-null   -> the code of GenOpenApplication with a null device name
//   close       -> the code of GenCloseApplication and the CloseFailed flag
//   unload      -> dlclose; "1" when the library left the process
//   quit        -> ends without closing (the library unloads at exit)
#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>

using OpenFn = int (*)(char*, short*, short);
using CloseFn = int (*)(short, int*);

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: capi_peer LIBRARY\n");
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto open = reinterpret_cast<OpenFn>(dlsym(library, "GenOpenApplication"));
    auto close = reinterpret_cast<CloseFn>(dlsym(library, "GenCloseApplication"));
    std::string command;
    while (std::cin >> command) {
        if (command == "open") {
            std::string name;
            std::cin >> name;
            short app_id = -1;
            std::cout << open(name.data(), &app_id, 1) << std::endl;
        } else if (command == "open-null") {
            short app_id = -1;
            std::cout << open(nullptr, &app_id, 1) << std::endl;
        } else if (command == "close") {
            int failed = -1;
            int code = close(0, &failed);
            std::cout << code << " " << failed << std::endl;
        } else if (command == "unload") {
            dlclose(library);
            library = nullptr;
            bool gone = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) == nullptr;
            std::cout << (gone ? 1 : 0) << std::endl;
        } else if (command == "quit") {
            break;
        }
    }
    return 0;
}
