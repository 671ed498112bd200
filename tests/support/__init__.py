"""What several test files share, by subsystem: `host/`, `installer/`,
`live/`, `reliability/`, `simulator/` and `strategy/`, each with the
plain-Python transcriptions its native code is proven equal to and its
stand-ins; at the top, what every subsystem uses: where the modules under
test are (`paths`), a new interpreter for a case that can crash or hang
(`isolated`), root's file-permission override dropped (`privileges`),
hostile objects (`hostile`) and the form of a call's outcome (`outcomes`)."""
