/*
 * Gives every caller one shared object whose changed signal announces lending writes.
 */
#include "LendingEvents.h"

TLendingEvents &TLendingEvents::instance()
{
    static TLendingEvents events;
    return events;
}
