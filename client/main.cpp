/*
 * Runs the client's WinMain as the program entry.
 */
#include "client/startup.h"

int main()
{
    return WinMain();
}
