#pragma once

#include "support/middleware_process.h"

// One real lectern-server for all the tests of a suite, started before its first test and
// stopped after its last: a fixture derives from SuiteServer<its own base> and checks
// s_server->started() in its SetUp.
template <class Base>
class SuiteServer : public Base
{
protected:
    static void SetUpTestSuite() { s_server = new MiddlewareProcess(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    static inline MiddlewareProcess *s_server = nullptr;
};
