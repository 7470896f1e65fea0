/*
 * Gives tmessagebutton its class record, with tcustombutton as parent.
 */
#include "gui/messagebutton.hpp"

const classinfo tmessagebutton::classinfo_{"tmessagebutton", &tcustombutton::classinfo_, {}, {}, {}, {},
                                           &constructcomponent<tmessagebutton>};
