/*
 * Sizes each walker's send lists, and counts faulty records while keeping at most ten
 * descriptions.
 */
#include "ledger.h"

Ledger::Ledger(std::size_t walkers) : steps(walkers), chats(walkers), attacks(walkers) {}

void Ledger::fault(const std::string& what)
{
    ++misaligned;
    if (faults.size() < 10) {
        faults.push_back(what);
    }
}
