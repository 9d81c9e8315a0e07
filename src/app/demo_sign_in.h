#pragma once

#include <QString>

struct SignInContext;

// "lectern --demo": the demo teacher signs in offline from the demo data file in the
// program's data folder, which is written first when it is missing.
namespace DemoSignIn {

// Writes the demo teacher's data file into installFolder's data folder unless one is there.
void ensureDataFile(const QString &installFolder);
// The demo teacher's name and password, as the sign-in reads them.
void fillContext(SignInContext &context);

} // namespace DemoSignIn
