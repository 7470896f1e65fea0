// Placeholder bodies until the component-stream reader lands; the reader's
// owner replaces this file.
#include "classes/component.hpp"

void tcomponent::readstate(treader&) {}
void tcomponent::defineproperties(tfiler&) {}
