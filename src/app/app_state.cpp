/*
 * Function-local static: built on the first call and then the same object for every caller.
 */
#include "app/app_state.h"

AppState &appState()
{
    static AppState state;
    return state;
}
