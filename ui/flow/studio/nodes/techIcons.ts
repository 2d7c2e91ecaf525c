/** Tech icon ids a `techIcon` node may name, with their bundled logo and display name. */
export const TECH_ICONS: ReadonlyArray<{ id: string; name: string; icon: string }> = [
  { id: 'docker', name: 'Docker', icon: 'logos:docker-icon' },
  { id: 'kubernetes', name: 'Kubernetes', icon: 'logos:kubernetes' },
  { id: 'react', name: 'React', icon: 'logos:react' },
  { id: 'vue', name: 'Vue', icon: 'logos:vue' },
  { id: 'nodejs', name: 'Node.js', icon: 'logos:nodejs-icon' },
  { id: 'typescript', name: 'TypeScript', icon: 'logos:typescript-icon' },
  { id: 'python', name: 'Python', icon: 'logos:python' },
  { id: 'go', name: 'Go', icon: 'logos:go' },
  { id: 'rust', name: 'Rust', icon: 'logos:rust' },
  { id: 'postgresql', name: 'PostgreSQL', icon: 'logos:postgresql' },
  { id: 'mongodb', name: 'MongoDB', icon: 'logos:mongodb-icon' },
  { id: 'redis', name: 'Redis', icon: 'logos:redis' },
  { id: 'kafka', name: 'Kafka', icon: 'logos:kafka-icon' },
  { id: 'graphql', name: 'GraphQL', icon: 'logos:graphql' },
  { id: 'nginx', name: 'NGINX', icon: 'logos:nginx' },
  { id: 'aws', name: 'AWS', icon: 'logos:aws' },
  { id: 'gcp', name: 'Google Cloud', icon: 'logos:google-cloud' },
  { id: 'azure', name: 'Azure', icon: 'logos:microsoft-azure' },
  { id: 'github', name: 'GitHub', icon: 'logos:github-icon' },
  { id: 'terraform', name: 'Terraform', icon: 'logos:terraform-icon' },
  { id: 'jenkins', name: 'Jenkins', icon: 'logos:jenkins' },
  { id: 'grafana', name: 'Grafana', icon: 'logos:grafana' },
];

export function techIconName(id: unknown): string | undefined {
  return TECH_ICONS.find((t) => t.id === id)?.icon;
}
