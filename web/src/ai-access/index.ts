export { AiAccessSection, NOT_ON_MOBILE } from './AiAccessSection';
export { AiAccessSettings } from './AiAccessSettings';
export { AiAccessSetupHelp } from './AiAccessSetupHelp';
export * from './ai-access-texts';
export { fetchAiAccessView, useAiAccessStatus } from './use-ai-access-status';
export { useMcpStartCommand, type McpStartCommand } from './use-mcp-start-command';
