import { z } from 'zod';

// Under the page's script policy, zod's probe for code generation is reported as a violation
// even though it is caught; the interpreter is fast enough for our schemas.
z.config({ jitless: true });
