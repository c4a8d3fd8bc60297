# Sourced by the test scripts; defines one function.

# private_home FOLDER: points HOME and every XDG base folder into FOLDER (made
# when missing), so that neither the player under test nor the desktop tools a
# script asks read or write the user's own settings, data, cache or state.
private_home() {
    local home=$1
    mkdir -p "$home"
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
        XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state
}
