namespace { [[maybe_unused]] int placeholder_dcl; }
