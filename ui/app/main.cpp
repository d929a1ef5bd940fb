#include "automation/start.h"

int main(int argc, char** argv)
{
    return orvane::automation::RunProgram(argc, argv);
}
